#include "app/CSystemMenu.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QWidget>
#include <utility>
#include <windows.h>

namespace {

// The command id of the About item. Windows keeps the low four bits of a
// system command for itself, so the id is a multiple of 16 below 0xF000.
constexpr UINT kAboutCommand = 0x0010;

// Sees the window's system commands before Qt handles them, for as long as
// the window lives (it is the filter's parent).
class CAboutCommandFilter : public QObject, public QAbstractNativeEventFilter {
public:
    CAboutCommandFilter(QWidget& window, std::function<void()> onChosen)
        : QObject(&window), m_window(reinterpret_cast<HWND>(window.winId())),
          m_onChosen(std::move(onChosen)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~CAboutCommandFilter() override {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
        }
    }
    CAboutCommandFilter(const CAboutCommandFilter&) = delete;
    CAboutCommandFilter& operator=(const CAboutCommandFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != m_window || msg->message != WM_SYSCOMMAND ||
            (msg->wParam & 0xFFF0) != kAboutCommand) {
            return false;
        }
        m_onChosen();
        *result = 0;
        return true;
    }

private:
    HWND m_window;
    std::function<void()> m_onChosen;
};

} // namespace

bool CSystemMenu::AppendAboutItem(QWidget& window, const QString& text,
                                  std::function<void()> onChosen) {
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE);
    if (menu == nullptr) {
        return false;
    }
    const std::wstring item = text.toStdWString();
    if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) ||
        !AppendMenuW(menu, MF_STRING, kAboutCommand, item.c_str())) {
        return false;
    }
    new CAboutCommandFilter(window, std::move(onChosen));
    return true;
}
