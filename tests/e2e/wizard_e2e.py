#!/usr/bin/python3
"""End-to-end test of the desktop program in a real window: a private X
server and accessibility bus, the program driven through AT-SPI as a screen
reader or a test robot would, from the introduction window through the three
pages, both refusals, the real folder dialog typed into, and a whole small
run whose log is read back row by row.

    wizard_e2e.py PROGRAM
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession  # noqa: E402
from x11_keys import press_key  # noqa: E402

TIMEOUT = 15
_XK_RETURN = 0xFF0D


def check(condition, message="check failed"):
    """Fails the run when the condition is false; unlike assert, it stays
    under python3 -O."""
    if not condition:
        raise AssertionError(message)


def tagged_mp3(title, artist):
    frames = b""
    for frame_id, text in ((b"TIT2", title), (b"TPE1", artist)):
        body = b"\x00" + text.encode("latin-1")
        frames += frame_id + struct.pack(">I", len(body)) + b"\x00\x00" + body
    frames += b"\x00" * 8
    size = len(frames)
    header = b"ID3\x03\x00\x00" + bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F,
                                          (size >> 7) & 0x7F, size & 0x7F])
    return header + frames + b"\xff\xfb audio"


class Driver:
    def __init__(self, pyatspi, app_pid):
        self.atspi = pyatspi
        self.pid = app_pid

    def wait(self, what, find, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                found = find()
            except Exception:  # the tree changes while it is walked
                found = None
            if found is not None:
                return found
            time.sleep(0.1)
        raise AssertionError("not found: " + what)

    def app(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.get_process_id() == self.pid:
                return child
        return None

    def showing(self, node):
        return node.getState().contains(self.atspi.STATE_SHOWING)

    def walk(self, node):
        yield node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from self.walk(child)

    def window(self, title):
        """The shown top-level window with this title."""
        def find():
            app = self.app()
            if app is None:
                return None
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and child.name == title and self.showing(child):
                    return child
            return None
        return self.wait("window " + title, find)

    def gone(self, title, timeout=TIMEOUT):
        def find():
            app = self.app()
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and child.name == title and self.showing(child):
                    return None
            return True
        self.wait("window to close: " + title, find, timeout)

    def control(self, window, role, name, description=None):
        def find():
            for node in self.walk(window):
                if node.getRole() == role and node.name == name and \
                        (description is None or node.description == description):
                    return node
            return None
        try:
            return self.wait("%s %s" % (role, name), find)
        except AssertionError:
            for node in self.walk(window):
                print(node.getRoleName(), repr(node.name), file=sys.stderr)
            raise

    def press(self, window, caption):
        button = self.control(window, self.atspi.ROLE_PUSH_BUTTON, caption)
        action = button.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click"):
                action.doAction(i)
                return
        action.doAction(0)

    def texts(self, window, role):
        return [node.name for node in self.walk(window) if node.getRole() == role]

    def message_box(self, caption, text, button):
        box = self.window(caption)
        labels = self.texts(box, self.atspi.ROLE_LABEL)
        check(text in labels, "message %r not in %r" % (text, labels))
        self.press(box, button)
        self.gone(caption)

    def table_rows(self, table):
        cells = []
        for node in self.walk(table):
            if node.getRole() == self.atspi.ROLE_TABLE_CELL:
                cells.append(node.name)
        return cells

    def column_header(self, table):
        return table.queryTable().getColumnDescription(0)

    def type_path_and_enter(self, dialog_title, path):
        dialog = self.window(dialog_title)
        edit = None
        for node in self.walk(dialog):
            if node.getRole() == self.atspi.ROLE_TEXT and \
                    node.getState().contains(self.atspi.STATE_EDITABLE) and self.showing(node):
                edit = node
                break
        check(edit is not None, "the file dialog has no name field")
        # The dialog took the keyboard when it was shown, with its name field
        # focused: the Enter typed here reaches it once, wherever the pointer is.
        self.wait("the name field to hold the focus",
                  lambda: edit.getState().contains(self.atspi.STATE_FOCUSED) or None)
        edit.queryEditableText().setTextContents(path)
        self.wait("the typed path", lambda: edit.queryText().getText(0, -1) == path or None)
        # The key goes into the X server as from a keyboard. Made by the
        # accessibility registry instead, it was at times lost on a busy
        # machine with the dialog focused and its path typed in.
        check(press_key(os.environ["DISPLAY"], _XK_RETURN), "no key could be pressed")
        self.gone(dialog_title)


def main():
    program = sys.argv[1]
    with DesktopSession() as session:
        root = session.home
        source = os.path.join(root, "music")
        target = os.path.join(root, "sorted")
        os.makedirs(source)
        os.makedirs(target)
        files = {"a.mp3": ("One", "Band"), "b.mp3": ("Two", "Solo")}
        for name, (title, artist) in files.items():
            with open(os.path.join(source, name), "wb") as out:
                out.write(tagged_mp3(title, artist))

        os.environ.update(session.env)
        import pyatspi  # reads the accessibility bus of the environment above

        # The registry is up before the program asks to be registered.
        pyatspi.Registry.getDesktop(0).childCount
        process = session.start_program([program])
        d = Driver(pyatspi, process.pid)
        R = pyatspi

        main_window = d.window("Tunebrisk 0.3 (Unicode)")
        d.control(main_window, R.ROLE_PUSH_BUTTON, "退出")
        d.press(main_window, "开始")

        step1 = d.window("第一步 Tunebrisk 0.3")
        sources = d.control(step1, R.ROLE_TABLE, "完整路径")
        check(d.column_header(sources) == "完整路径", d.column_header(sources))
        d.press(step1, "下一步")
        d.message_box("错误", "请添加待整理的文件夹或文件,再进入第二步", "确定")
        d.window("第一步 Tunebrisk 0.3")

        d.press(step1, "添加文件夹")
        d.type_path_and_enter("添加包含歌曲的文件夹:", source)
        d.wait("the source row", lambda: d.table_rows(sources) == [source] or None)

        d.press(step1, "下一步")
        step2 = d.window("第二步 Tunebrisk 0.3")
        # On Linux a combo box is named by its current entry and described by its label.
        for label, entry in (("第一层", "Artist"), ("第二层", "No"),
                             ("标签读取顺序：", "ID3v2 > ID3v1"),
                             ("文件名命名格式", "%Artist - %Title")):
            d.control(step2, R.ROLE_COMBO_BOX, entry, description=label)
        d.control(step2, R.ROLE_TEXT, "目标文件夹")
        d.press(step2, "上一步")
        d.window("第一步 Tunebrisk 0.3")
        d.press(step1, "下一步")
        step2 = d.window("第二步 Tunebrisk 0.3")
        d.press(step2, "下一步")
        d.message_box("错误", "请指定目标文件夹,再进入第三步", "确定")

        d.press(step2, "浏览")
        d.type_path_and_enter("设置目标文件夹", target)
        target_edit = d.control(step2, R.ROLE_TEXT, "目标文件夹")
        d.wait("the target folder", lambda: target_edit.queryText().getText(0, -1) == target
               or None)
        d.press(step2, "下一步")

        step3 = d.window("第三步 Tunebrisk 0.3")
        log = d.control(step3, R.ROLE_TABLE, "整理报告")
        check(d.column_header(log) == "整理报告", d.column_header(log))
        d.press(step3, "开始整理")
        d.message_box("Tunebrisk", "删除来源文件夹？", "否(N)")
        d.control(step3, R.ROLE_PUSH_BUTTON, "下一次整理")
        moved = lambda name, artist: '移动文件 "%s" 到 "%s" 成功' % (  # noqa: E731
            os.path.join(source, name), os.path.join(target, artist))
        expected = ["Tunebrisk 0.2 音乐整理软件", "开始整理指定文件", "正在读取所有文件",
                    "读取所有文件完毕", "音乐文件数:2", "正在制作音乐信息链表。。。", "制作完毕",
                    "开始整理。。。", moved("a.mp3", "Band"), moved("b.mp3", "Solo"),
                    "整理完毕", "谢谢您使用Tunebrisk 0.2 ^_^"]
        rows = d.wait("the whole log", lambda: d.table_rows(log) == expected or None)
        check(rows)
        check(os.path.exists(os.path.join(target, "Band", "Band - One.mp3")))
        check(os.path.exists(os.path.join(target, "Solo", "Solo - Two.mp3")))
        journals = os.path.join(root, "state", "tunebrisk", "journal")
        check(len(os.listdir(journals)) == 1, os.listdir(journals))

        d.press(step3, "下一次整理")
        main_window = d.window("Tunebrisk 0.3 (Unicode)")
        d.press(main_window, "退出")
        process.wait(timeout=TIMEOUT)
        check(process.returncode == 0, process.returncode)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
