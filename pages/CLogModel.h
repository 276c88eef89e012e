#pragma once

#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The lines of the run page's log, for a list view. Lines are kept as UTF-8
// in large shared blocks, so that a long log costs little more than its
// text, and are made into display text only for the rows on screen. Any
// thread may post lines; the user-interface thread takes the posted ones
// into the list in one batch, so that the view repaints once per batch
// rather than once per line.
class CLogModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit CLogModel(const QString& title, QObject* parent);

    // Any thread: queues a line for the next Flush.
    void Post(std::string utf8Line);
    // User-interface thread: appends every queued line in order; false when
    // there was none.
    bool Flush();

    QString GetLine(int row) const;
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Line {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t size;
    };

    void Store(const std::string& text);

    QString m_title;
    std::vector<std::string> m_blocks;
    std::vector<Line> m_lines;
    std::mutex m_pendingMutex;
    std::vector<std::string> m_pending;
};
