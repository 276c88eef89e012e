"""What the run page's end-to-end tests share: a check that holds under
python -O, and the way through the wizard to the run page."""


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def to_run_page(d, atspi, source, target):
    """From the introduction window to the run page, with one source folder
    and the target folder chosen through the real dialogs; returns the run
    page's window."""
    main_window = d.window("Tunebrisk 0.3 (Unicode)")
    d.press(main_window, "开始")
    step1 = d.window("第一步 Tunebrisk 0.3")
    sources = d.control(step1, atspi.ROLE_TABLE, "完整路径")
    d.press(step1, "添加文件夹")
    d.type_path_and_enter("添加包含歌曲的文件夹:", source)
    d.wait("the source row", lambda: d.table_rows(sources) == [source] or None)
    d.press(step1, "下一步")
    step2 = d.window("第二步 Tunebrisk 0.3")
    d.press(step2, "浏览")
    d.type_path_and_enter("设置目标文件夹", target)
    target_edit = d.control(step2, atspi.ROLE_TEXT, "目标文件夹")
    d.wait("the target folder",
           lambda: target_edit.queryText().getText(0, -1) == target or None)
    d.press(step2, "下一步")
    return d.window("第三步 Tunebrisk 0.3")
