#!/usr/bin/python3
"""End-to-end test of the run page's preview, run and undo in a real window,
each button reached through AT-SPI by its role and caption: the preview lists
where each file would go and moves nothing, the run moves the files with its
progress bar full at the end, and the undo asks and puts every file back.

    run_page_e2e.py PROGRAM
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession  # noqa: E402
from run_page_steps import expect, to_run_page  # noqa: E402
from wizard_e2e import TIMEOUT, Driver, tagged_mp3  # noqa: E402


def tree(*roots):
    """Every file below the roots with its bytes, and every folder."""
    found = {}
    for folder, _, names in (entry for root in roots for entry in os.walk(root)):
        found[folder] = None
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[path] = f.read()
    return found


def main():
    program = sys.argv[1]
    with DesktopSession() as session:
        root = session.home
        source = os.path.join(root, "music")
        target = os.path.join(root, "sorted")
        os.makedirs(source)
        os.makedirs(target)
        songs = {"a.mp3": ("One", "Band"), "b.mp3": ("Two", "Solo")}
        for name, (title, artist) in songs.items():
            with open(os.path.join(source, name), "wb") as out:
                out.write(tagged_mp3(title, artist))
        before = tree(source, target)

        os.environ.update(session.env)
        import pyatspi as R

        R.Registry.getDesktop(0).childCount
        process = session.start_program([program])
        d = Driver(R, process.pid)
        step3 = to_run_page(d, R, source, target)
        log = d.control(step3, R.ROLE_TABLE, "整理报告")
        bar = d.control(step3, R.ROLE_PROGRESS_BAR, "整理进度")

        d.press(step3, "预览")
        planned = ['"%s" -> "%s"' % (os.path.join(source, name),
                                     os.path.join(target, artist, "%s - %s.mp3" % (artist, title)))
                   for name, (title, artist) in sorted(songs.items())]
        d.wait("the preview's lines", lambda: d.table_rows(log) == planned or None)
        d.control(step3, R.ROLE_PUSH_BUTTON, "开始整理")
        expect(tree(source, target) == before, "the preview changed files")

        d.press(step3, "开始整理")
        d.message_box("Tunebrisk", "删除来源文件夹？", "否(N)")
        d.control(step3, R.ROLE_PUSH_BUTTON, "下一次整理")
        d.wait("the run's last line",
               lambda: d.table_rows(log)[-1:] == ["谢谢您使用Tunebrisk 0.2 ^_^"] or None)
        for name, (title, artist) in songs.items():
            expect(os.path.exists(os.path.join(target, artist, "%s - %s.mp3" % (artist, title))),
                   "%s was not moved" % name)
        value = bar.queryValue()
        expect(value.currentValue == value.maximumValue == len(songs),
               "progress %r of %r" % (value.currentValue, value.maximumValue))

        d.press(step3, "撤销本次整理")
        d.message_box("Tunebrisk", "撤销本次整理？", "是(Y)")
        d.wait("the undo's last line", lambda: d.table_rows(log)[-1:] == ["撤销完毕"] or None)
        expect(tree(source, target) == before, "the undo did not restore the tree")
        d.wait("the undo button to go", lambda: not any(
            d.showing(node) for node in d.walk(step3)
            if node.getRole() == R.ROLE_PUSH_BUTTON and node.name == "撤销本次整理") or None,
            TIMEOUT)

        d.press(step3, "下一次整理")
        main_window = d.window("Tunebrisk 0.3 (Unicode)")
        d.press(main_window, "退出")
        process.wait(timeout=TIMEOUT)
        expect(process.returncode == 0, "exit status %r" % process.returncode)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
