"""Reusable pieces of the end-to-end runner: the fixture server and its report API (site), the
X display (xdisplay), and starting and measuring programs (processes). The benchmarks use them
too (bench/startup)."""
