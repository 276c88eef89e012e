#pragma once

#include "ui/CChooser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <optional>

// What a message box showed.
struct SeenMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QPointer<QWidget> owner;
    // The buttons' captions, in the box's order.
    QStringList buttonTexts = {};
};

// Answers every message box that opens while it lives, with the given
// button, and keeps what each one showed.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : m_answer(answer) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    void SetAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }
    const QList<SeenMessageBox>& Seen() const { return m_seen; }
    QStringList Texts() const {
        QStringList texts;
        for (const SeenMessageBox& box : m_seen) {
            texts << box.text;
        }
        return texts;
    }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            return;
        }
        QStringList buttonTexts;
        for (const QAbstractButton* shown : box->buttons()) {
            buttonTexts << shown->text();
        }
        m_seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                          box->parentWidget(), buttonTexts});
        if (QAbstractButton* button = box->button(m_answer)) {
            button->click();
        } else {
            box->reject();
        }
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    QList<SeenMessageBox> m_seen;
};

// Stands in for the file and folder choosers while it lives: gives the
// queued answers in turn (nothing, as a cancel, when none is left) and keeps
// what each call asked for.
class FakeChooser : public CChooser {
public:
    struct Call {
        QString title;
        QStringList filters;
        QString defaultSuffix;
        bool folder = false;
    };

    FakeChooser() : m_previous(CChooser::Replace(this)) {}
    ~FakeChooser() override { CChooser::Replace(m_previous); }
    FakeChooser(const FakeChooser&) = delete;
    FakeChooser& operator=(const FakeChooser&) = delete;

    // A path to give, or nothing for a cancelled chooser.
    void Queue(std::optional<QString> answer) {
        m_answers.push_back({answer.has_value(), answer.value_or(QString())});
    }
    const QList<Call>& Calls() const { return m_calls; }

    std::optional<QString> OpenFile(QWidget* /*owner*/, const QString& title,
                                    const QStringList& filters,
                                    const QString& defaultSuffix) override {
        m_calls.push_back({title, filters, defaultSuffix, false});
        return Next();
    }
    std::optional<QString> ChooseFolder(QWidget* /*owner*/, const QString& title) override {
        m_calls.push_back({title, {}, {}, true});
        return Next();
    }

private:
    std::optional<QString> Next() {
        if (m_answers.empty()) {
            return std::nullopt;
        }
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        if (!answer.given) {
            return std::nullopt;
        }
        return answer.path;
    }

    struct Answer {
        bool given;
        QString path;
    };

    CChooser* m_previous;
    std::deque<Answer> m_answers;
    QList<Call> m_calls;
};
