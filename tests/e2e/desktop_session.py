"""A private desktop for one test: a virtual X server, a session bus and the
accessibility bus, each started here and ended here by its process id."""
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time


_PR_SET_CHILD_SUBREAPER = 36


def _read_line(fd, timeout):
    deadline = time.monotonic() + timeout
    data = b""
    os.set_blocking(fd, False)
    while time.monotonic() < deadline:
        try:
            chunk = os.read(fd, 4096)
        except BlockingIOError:
            chunk = None
        if chunk:
            data += chunk
            if b"\n" in data:
                return data.split(b"\n", 1)[0].decode()
        elif chunk == b"":
            break
        time.sleep(0.02)
    raise RuntimeError("no answer from a desktop process")


class DesktopSession:
    def __init__(self):
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="tunebrisk-e2e-")
        self.env = {}

    def __enter__(self):
        # Helpers whose parent ends before them come to this process, which
        # reaps them, instead of being left to the system's first process.
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, args, env, pass_fds=()):
        process = subprocess.Popen(args, env=env, pass_fds=pass_fds, start_new_session=True,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def _start(self):
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                             "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM")}
        base.update(HOME=self.home, XDG_RUNTIME_DIR=runtime, TMPDIR=self.home,
                    XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                    XDG_STATE_HOME=os.path.join(self.home, "state"))

        read_fd, write_fd = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                     "-dpi", "96", "-nolisten", "tcp"], base, pass_fds=(write_fd,))
        os.close(write_fd)
        display = ":" + _read_line(read_fd, 20).strip()
        os.close(read_fd)

        read_fd, write_fd = os.pipe()
        self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--print-address=%d" % write_fd], base, pass_fds=(write_fd,))
        os.close(write_fd)
        bus = _read_line(read_fd, 20).strip()
        os.close(read_fd)

        self.env = dict(base, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus,
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_ACCESSIBILITY="1", NO_AT_BRIDGE="0")
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], self.env)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            found = subprocess.run(["dbus-send", "--session", "--print-reply",
                                    "--dest=org.a11y.Bus", "/org/a11y/bus",
                                    "org.a11y.Bus.GetAddress"],
                                   env=self.env, capture_output=True, text=True, timeout=10)
            if "unix:" in found.stdout:
                self._wait_for_registry(found.stdout.split('"')[1], deadline)
                return
            time.sleep(0.1)
        raise RuntimeError("the accessibility bus did not start")

    def _wait_for_registry(self, address, deadline):
        # The registry of accessible programs starts on the first call to it.
        # Asked first by the driver while the program also registers, on a
        # busy machine it has been seen to go before it answered, and the
        # driver then keeps an empty desktop for good. Called here until it
        # answers, it is up before either of them asks.
        while time.monotonic() < deadline:
            answer = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply",
                                     "--dest=org.a11y.atspi.Registry",
                                     "/org/a11y/atspi/accessible/root",
                                     "org.a11y.atspi.Accessible.GetChildren"],
                                    env=self.env, capture_output=True, text=True, timeout=10)
            if answer.returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("the accessibility registry did not start")

    def start_program(self, args):
        return self._spawn(args, self.env)

    def close(self):
        # Each process leads a session of its own. The leader is asked to end
        # first, so that it can end and reap the helpers it started (the
        # accessibility bus, the registry); whatever is left in its group then
        # is killed.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.processes = []
        self._reap_orphans()
        shutil.rmtree(self.home, ignore_errors=True)

    @staticmethod
    def _reap_orphans():
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                time.sleep(0.05)
