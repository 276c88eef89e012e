#include "engine/CTrackList.h"

#include <utility>

void CTrackList::AddTrack(std::unique_ptr<TrackEntry> entry) {
    // A null entry would end every later walk early, so it is not stored.
    if (entry) {
        m_entries.push_back(std::move(entry));
    }
}

const TrackEntry* CTrackList::GetFirstTrack() {
    if (m_entries.empty()) {
        return nullptr;
    }
    m_cursor = 0;
    return GetNextTrack();
}

const TrackEntry* CTrackList::GetNextTrack() {
    if (m_entries.empty() || m_cursor == kNoPosition || m_cursor >= m_entries.size()) {
        return nullptr;
    }
    const TrackEntry* entry = m_entries[m_cursor].get();
    ++m_cursor;
    // Past the last entry the cursor is at no position, so entries appended
    // after a finished walk are only seen by the next GetFirstTrack.
    if (m_cursor == m_entries.size()) {
        m_cursor = kNoPosition;
    }
    return entry;
}

void CTrackList::RemoveAllTracks() {
    m_entries.clear();
    m_cursor = kNoPosition;
}
