// Entry point of the Vellumcove desktop shell. Command-line arguments are ignored.
#include "src/main/startup.h"

int main() { return vc::app::run_shell(vc::shell::create_platform_backend()); }
