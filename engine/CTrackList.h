#pragma once

#include "engine/TrackEntry.h"

#include <cstddef>
#include <memory>
#include <vector>

// The organizer's ordered list of planned moves. It owns its entries and keeps
// one read cursor for a first/next walk.
class CTrackList {
public:
    void AddTrack(std::unique_ptr<TrackEntry> entry);
    // Null when the list is empty.
    const TrackEntry* GetFirstTrack();
    // Null after the last entry, or when no walk was started.
    const TrackEntry* GetNextTrack();
    void RemoveAllTracks();
    std::size_t GetCount() const { return m_entries.size(); }
    // Entry `index` of the list, null past its end; the cursor stays.
    const TrackEntry* GetTrackAt(std::size_t index) const {
        return index < m_entries.size() ? m_entries[index].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<TrackEntry>> m_entries;
    static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
    std::size_t m_cursor = kNoPosition;
};
