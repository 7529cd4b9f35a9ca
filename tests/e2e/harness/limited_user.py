"""Runs a command as an unprivileged user on a system that allows that user no user namespaces
(user.max_user_namespaces=0), as some distributions and hardened kernels set it:

    python3 limited_user.py UID -- CMD...

The command keeps this process's id, so its windows carry it (_NET_WM_PID). Needs root: this
process enters a user namespace of its own, where uids and gids 0-65535 stand for the same ids
outside, sets that namespace's limit to 0, becomes UID and runs the command. Nothing outside the
namespace changes."""

import ctypes
import os
import sys

CLONE_NEWUSER = 0x10000000


def main():
    uid = int(sys.argv[1])
    command = sys.argv[sys.argv.index("--") + 1:]
    ready_read, ready_write = os.pipe()
    done_read, done_write = os.pipe()
    mapper = os.fork()
    if mapper == 0:
        # Still in the outer namespace, where root may map any ids for the new one.
        os.close(ready_write)
        os.close(done_read)
        os.read(ready_read, 1)
        parent = os.getppid()
        for name in ("uid_map", "gid_map"):
            with open(f"/proc/{parent}/{name}", "w") as mapping:
                mapping.write("0 0 65536\n")
        os.write(done_write, b"x")
        os._exit(0)
    os.close(ready_read)
    os.close(done_write)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWUSER) != 0:
        sys.exit(f"limited_user: unshare: {os.strerror(ctypes.get_errno())}")
    os.write(ready_write, b"x")
    if os.read(done_read, 1) != b"x":
        sys.exit("limited_user: the ids were not mapped")
    os.waitpid(mapper, 0)
    with open("/proc/sys/user/max_user_namespaces", "w") as limit:
        limit.write("0\n")
    os.setgroups([])
    os.setgid(uid)
    os.setuid(uid)
    os.execvp(command[0], command)


if __name__ == "__main__":
    main()
