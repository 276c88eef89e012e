/*
 * Moves log lines from the threads that post them into a list model, which decodes them row by row
 * on request. Post only appends to a pending vector under a mutex; Flush swaps that vector out and
 * stores its lines between the model's insert notifications. Blocks and line records are used
 * without the lock, so only Post may be called off the user-interface thread.
 */
#include "pages/CLogModel.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

} // namespace

CLogModel::CLogModel(const QString& title, QObject* parent)
    : QAbstractListModel(parent), m_title(title) {}

void CLogModel::Post(std::string utf8Line) {
    std::lock_guard lock(m_pendingMutex);
    m_pending.push_back(std::move(utf8Line));
}

bool CLogModel::Flush() {
    std::vector<std::string> batch;
    {
        // The lock covers just the exchange of two vectors, so posting threads never wait while a
        // batch is stored.
        std::lock_guard lock(m_pendingMutex);
        batch.swap(m_pending);
    }
    if (batch.empty()) {
        return false;
    }
    const int first = GetLineCount();
    // The last row is inclusive: with 10 lines stored and a batch of 3, rows 10 to 12 are
    // announced. An empty batch would end before it starts, hence the return above.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
    for (const std::string& line : batch) {
        Store(line);
    }
    endInsertRows();
    return true;
}

void CLogModel::Store(const std::string& text) {
    // A block is never grown past its first reservation, so the text already
    // stored never moves; a line longer than a block gets a block of its own.
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < text.size()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(kBlockSize, text.size()));
    }
    std::string& block = m_blocks.back();
    // Recorded before the append, while the block's size is still the offset at which this text
    // will start.
    m_lines.push_back({static_cast<std::uint32_t>(m_blocks.size() - 1),
                       static_cast<std::uint32_t>(block.size()),
                       static_cast<std::uint32_t>(text.size())});
    block.append(text);
}

QString CLogModel::GetLine(int row) const {
    if (row < 0 || row >= GetLineCount()) {
        return {};
    }
    const Line& line = m_lines[static_cast<std::size_t>(row)];
    const std::string& block = m_blocks[line.block];
    return QString::fromUtf8(block.data() + line.offset, static_cast<qsizetype>(line.size));
}

int CLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : GetLineCount();
}

QVariant CLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return GetLine(index.row());
    }
    return {};
}

QVariant CLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return m_title;
    }
    return {};
}
