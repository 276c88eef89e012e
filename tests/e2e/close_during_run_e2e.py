#!/usr/bin/python3
"""End-to-end test of closing the desktop program in the middle of a run: the
run page gets a real close request from the X server (WM_DELETE_WINDOW, as
from its close box) while files are being moved. The program must end by
itself with status 0, without asking the removal question, and every file
must be whole at its source or at its destination.

    close_during_run_e2e.py PROGRAM
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession  # noqa: E402
from run_page_steps import expect, to_run_page  # noqa: E402
from wizard_e2e import Driver, tagged_mp3  # noqa: E402
from x11_close import close_window  # noqa: E402

# Enough moves that the run is still going when the close arrives: on a busy
# machine the close takes its time through the X server and the event queue,
# and 4,000 files were at times all moved before it came (the program then
# asked its closing question and rightly kept the close of the page under it
# waiting).
FILES = 20000
TIMEOUT = 60


def count_files(folder):
    return sum(len(names) for _, _, names in os.walk(folder))


def main():
    program = sys.argv[1]
    with DesktopSession() as session:
        root = session.home
        source = os.path.join(root, "music")
        target = os.path.join(root, "sorted")
        os.makedirs(target)
        songs = {}
        for i in range(FILES):
            folder = os.path.join(source, str(i % 20))
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, "t%d.mp3" % i)
            artist = "Artist %d" % (i % 7)
            data = tagged_mp3("Title %d" % i, artist)
            with open(path, "wb") as out:
                out.write(data)
            songs[path] = (os.path.join(target, artist, "%s - Title %d.mp3" % (artist, i)), data)

        os.environ.update(session.env)
        import pyatspi

        pyatspi.Registry.getDesktop(0).childCount
        process = session.start_program([program])
        d = Driver(pyatspi, process.pid)
        step3 = to_run_page(d, pyatspi, source, target)
        d.press(step3, "开始整理")

        # Closed as soon as the first files have arrived, long before all have.
        deadline = time.monotonic() + TIMEOUT
        while count_files(target) == 0 and time.monotonic() < deadline:
            time.sleep(0.01)
        expect(count_files(target) > 0, "no file was moved")
        expect(close_window(session.env["DISPLAY"], "第三步 Tunebrisk 0.3") == 1,
               "the run page's window was not found")
        process.wait(timeout=TIMEOUT)
        expect(process.returncode == 0, "exit status %r" % process.returncode)

        at_source = 0
        for path, (destination, data) in songs.items():
            here = [p for p in (path, destination) if os.path.exists(p)]
            expect(len(here) == 1, "%s is at %d places" % (path, len(here)))
            with open(here[0], "rb") as song:
                expect(song.read() == data, "%s is not whole" % here[0])
            at_source += here[0] == path
        expect(0 < at_source < FILES, "the run was not stopped halfway: %d files left of %d"
               % (at_source, FILES))
        expect(os.path.isdir(source), "the source folder was removed")
        leftovers = [name for name in os.listdir(root) if name.startswith("fileList")]
        expect(not leftovers, "path list files left behind: %r" % leftovers)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
