"""The shell's application id: the name of its desktop entry, AppStream component and icons, its
window's WM_CLASS and Wayland app_id, its profile folders, and the document portal's and the
notification service's name for it."""

APP_ID = "com.ardmoth.vellumcove"
