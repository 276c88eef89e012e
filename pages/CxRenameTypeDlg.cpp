/*
 * Edits a combo box's list of rename rules through a working copy. The constructor copies the
 * combo box's entries into a list widget, OnAdd checks the typed text and appends it to that
 * widget, and accept writes the widget's rows back. Until accept runs the combo box is only read,
 * so closing the dialog any other way leaves it as it was.
 */
#include "pages/CxRenameTypeDlg.h"

#include "res/CStringTable.h"
#include "res/ResourceIds.h"
#include "ui/CDialogBuilder.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <array>

namespace {

constexpr int kRuleEdit = 1020;
constexpr int kRuleList = 1021;
constexpr int kAdd = 1019;

const QString kEmptyRule = QStringLiteral("不能添加空规则");
const QString kBadRule = QStringLiteral("重命名规则不正确");
const QString kAdded = QStringLiteral("添加成功");

} // namespace

CxRenameTypeDlg::CxRenameTypeDlg(QWidget* parent, QComboBox& rules)
    : QDialog(parent), m_rules(rules) {
    OnInitDialog();
}

void CxRenameTypeDlg::OnInitDialog() {
    CDialogBuilder::Build(ResourceId::RenameRuleManager, *this);
    m_ruleList = CDialogBuilder::Control<QListWidget>(*this, kRuleList);
    m_ruleEdit = CDialogBuilder::Control<QLineEdit>(*this, kRuleEdit);
    if (m_ruleList) {
        for (int i = 0; i < m_rules.count(); ++i) {
            m_ruleList->insertItem(i, m_rules.itemText(i));
        }
    }
    if (auto* add = CDialogBuilder::Control<QPushButton>(*this, kAdd)) {
        connect(add, &QPushButton::clicked, this, &CxRenameTypeDlg::OnAdd);
    }
    // The status bar takes the bottom edge of the client area, below the controls.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    m_statusPane = new QLabel(m_statusBar);
    m_statusBar->addWidget(m_statusPane);
    const QString start = CStringTable::Load(ResourceId::RuleStatusString);
    // Sized once, before the first text is shown, for the start text and the three results OnAdd
    // can give.
    SizeStatusPane({start, kEmptyRule, kBadRule, kAdded});
    ShowStatus(start);
    // The bar is placed by hand from the dialog's present size: at a height of 300 and a hint of
    // 22 it starts at y 278.
    const int barHeight = m_statusBar->sizeHint().height();
    m_statusBar->setGeometry(0, height() - barHeight, width(), barHeight);
}

bool CxRenameTypeDlg::IsValidRule(const QString& rule) {
    static const std::array<QString, 5> placeholders{
        QStringLiteral("%Title"), QStringLiteral("%Artist"), QStringLiteral("%Album"),
        QStringLiteral("%Comment"), QStringLiteral("%Year")};
    for (const QString& placeholder : placeholders) {
        // One match is enough and the rest of the text is not looked at: "%Artist - x" passes,
        // "%artist" does not.
        if (rule.contains(placeholder, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

void CxRenameTypeDlg::SizeStatusPane(const QStringList& texts) {
    // The pane is as wide as the longest of its texts, so that none is cut
    // short, whatever font the desktop gives it.
    const QFontMetrics metrics(m_statusPane->font());
    int widest = 0;
    for (const QString& text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    const QMargins margins = m_statusPane->contentsMargins();
    m_statusPane->setMinimumWidth(widest + margins.left() + margins.right() +
                                  2 * m_statusPane->margin() + 2 * m_statusPane->frameWidth());
}

void CxRenameTypeDlg::ShowStatus(const QString& text) {
    m_statusPane->setText(text);
    m_statusBar->setAccessibleName(text);
}

void CxRenameTypeDlg::OnAdd() {
    m_strRule = m_ruleEdit ? m_ruleEdit->text() : QString();
    // Spaces are not trimmed, so a rule of blanks alone passes this test and is turned down by
    // IsValidRule instead.
    if (m_strRule.isEmpty()) {
        ShowStatus(kEmptyRule);
        return;
    }
    if (!IsValidRule(m_strRule)) {
        ShowStatus(kBadRule);
        return;
    }
    if (m_ruleList) {
        m_ruleList->addItem(m_strRule);
    }
    ShowStatus(kAdded);
}

void CxRenameTypeDlg::accept() {
    // A rule typed but not added with "+" is dropped.
    m_strRule = m_ruleEdit ? m_ruleEdit->text() : QString();
    // Emptied first, so that row i of the working copy lands at index i and the order is kept.
    m_rules.clear();
    if (m_ruleList) {
        for (int i = 0; i < m_ruleList->count(); ++i) {
            m_rules.insertItem(i, m_ruleList->item(i)->text());
        }
    }
    // With no rows left there is no entry 0, and the combo box stays without a selection.
    m_rules.setCurrentIndex(0);
    QDialog::accept();
}
