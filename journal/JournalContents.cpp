/*
 * Turns the bytes of a journal into one entry for each announced action, with results folded in as
 * later records name its id. ReadJournal loads the file; ParseJournal walks it line by line and
 * hands the tab-split fields to a Parser, which fills the JournalContents it refers to. Order
 * matters: an intent must come before the records that follow it up, and a later record overwrites
 * what an earlier one set. Reading stops at the first record that makes no sense, and everything
 * before it is kept.
 */
#include "journal/JournalContents.h"

#include "journal/JournalText.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace {

constexpr std::uint64_t kLargestJournal = std::uint64_t(1) << 32;

bool ParseId(std::string_view text, std::uint64_t& id) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), id);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

UndoResult UndoResultOf(std::string_view text) {
    if (text == "back") {
        return UndoResult::Back;
    }
    if (text == "stayed") {
        return UndoResult::Stayed;
    }
    if (text == "removed") {
        return UndoResult::Removed;
    }
    if (text == "made") {
        return UndoResult::Made;
    }
    // An unknown word still says that an undo dealt with the action, so it must not become None,
    // the value of an entry without any undo result.
    return UndoResult::Nothing;
}

class Parser {
public:
    explicit Parser(JournalContents& run) : m_run(run) {}

    // False for a record this reader cannot make sense of; the journal is
    // read no further then, as for a torn tail.
    bool Take(const std::vector<std::string_view>& f) {
        // SplitFields gives at least one field even for an empty line, so f[0] exists.
        const std::string_view kind = f[0];
        if (kind == "I") {
            return TakeIntent(f);
        }
        if (kind == "D" || kind == "F" || kind == "A" || kind == "UI" || kind == "UD") {
            // A follow-up whose id no intent announced ends the reading: there is no entry to hold
            // its result.
            JournalEntry* entry = Find(f);
            return entry != nullptr && TakeFollowUp(kind, *entry, f);
        }
        return TakeHeader(f);
    }

private:
    // A known kind with an unexpected number of fields matches no branch and is passed over like
    // an unknown one; only a text or path that cannot be decoded gives false. The "closed" record
    // is passed over too, so reading goes on to any records after it.
    bool TakeHeader(const std::vector<std::string_view>& f) {
        const std::string_view kind = f[0];
        if (kind == "end" || kind == "undo-end") {
            (kind == "end" ? m_run.ended : m_run.undoEnded) = true;
            return true;
        }
        if (f.size() == 2 && (kind == "time" || kind == "version" || kind == "folder-rule" ||
                              kind == "rename-rule")) {
            const auto text = journal::TextOf(f[1]);
            if (!text) {
                return false;
            }
            (kind == "time"          ? m_run.time
             : kind == "version"     ? m_run.version
             : kind == "folder-rule" ? m_run.folderRule
                                     : m_run.renameRule) = *text;
            return true;
        }
        if (f.size() == 2 && kind == "target") {
            const auto path = journal::PathOf(f[1]);
            m_run.target = path.value_or(platform::NativeText());
            return path.has_value();
        }
        if (f.size() == 2 && kind == "tag-order") {
            m_run.id3v2First = f[1] != "id3v1-first";
            return true;
        }
        if (f.size() == 3 && kind == "source") {
            const auto path = journal::PathOf(f[2]);
            if (!path) {
                return false;
            }
            m_run.sources.push_back({*path, f[1] == "folder"});
            return true;
        }
        // A record of a later version is passed over.
        return true;
    }

    // The entry is built aside and joins the list only once the whole record is understood, so a
    // refused record leaves no half-filled action. Unlike in TakeHeader, an unknown action or a
    // wrong field count is refused.
    bool TakeIntent(const std::vector<std::string_view>& f) {
        JournalEntry entry;
        // The order of these tests counts: ParseId must fill entry.id before the index is asked
        // for it. A second intent with the same id is refused, since follow-ups could not tell the
        // two apart.
        if (f.size() < 4 || !ParseId(f[1], entry.id) || m_index.contains(entry.id)) {
            return false;
        }
        const auto path = journal::PathOf(f[3]);
        if (!path) {
            return false;
        }
        entry.path = *path;
        if (f[2] == "mkdir" && f.size() == 4) {
            entry.action = JournalAction::MakeFolder;
        } else if (f[2] == "rmdir" && f.size() == 4) {
            entry.action = JournalAction::RemoveFolder;
        } else if ((f[2] == "move" || f[2] == "companion-move") && f.size() == 5) {
            const auto destination = journal::PathOf(f[4]);
            if (!destination) {
                return false;
            }
            entry.action = JournalAction::Move;
            entry.companion = f[2] == "companion-move";
            entry.destination = *destination;
        } else if (f[2] == "rewrite" && f.size() == 7) {
            auto digest = journal::Unescape(f[5]);
            auto bytes = journal::Unescape(f[6]);
            if (!digest || !bytes) {
                return false;
            }
            entry.action = JournalAction::Rewrite;
            // A stamp that is "-" or unreadable leaves this empty without refusing the record,
            // unlike the digest and the old bytes.
            entry.before = journal::StampOf(f[4]);
            entry.newDigest = std::move(*digest);
            entry.oldBytes = std::move(*bytes);
        } else {
            return false;
        }
        // Taken before push_back, the size is the new entry's position: with three entries present
        // it is 3. Positions are kept instead of pointers because the vector may move its entries
        // as it grows.
        m_index.emplace(entry.id, m_run.entries.size());
        m_run.entries.push_back(std::move(entry));
        return true;
    }

    // The pointer holds only until the next intent is added, so use it at once and do not store
    // it.
    JournalEntry* Find(const std::vector<std::string_view>& f) {
        std::uint64_t id = 0;
        if (f.size() < 2 || !ParseId(f[1], id)) {
            return nullptr;
        }
        const auto found = m_index.find(id);
        return found == m_index.end() ? nullptr : &m_run.entries[found->second];
    }

    // Repeated records are allowed and the last one wins: an action noted as "stayed" by one undo
    // and "back" by the next ends as Back.
    static bool TakeFollowUp(std::string_view kind, JournalEntry& entry,
                             const std::vector<std::string_view>& f) {
        if (kind == "F") {
            entry.state = ActionState::Failed;
        } else if (kind == "A") {
            entry.absentBefore = entry.action == JournalAction::MakeFolder;
        } else if (kind == "D") {
            entry.state = ActionState::Done;
            if (entry.action == JournalAction::MakeFolder) {
                entry.made = f.size() > 2 && f[2] == "made";
            } else if (entry.action == JournalAction::Move ||
                       entry.action == JournalAction::Rewrite) {
                entry.placed = f.size() > 2 ? journal::StampOf(f[2]) : std::nullopt;
                entry.fingerprint = f.size() > 3 ? journal::FingerprintOf(f[3]) : std::nullopt;
            }
        } else if (kind == "UI") {
            // Stays set until a UD record comes. If it is still set at the end of the journal, an
            // undo announced this step and was cut off before noting the result.
            entry.undoIntended = true;
        } else {
            // Take lets no kind but UD get this far.
            entry.undoIntended = false;
            entry.undo = f.size() > 2 ? UndoResultOf(f[2]) : UndoResult::Nothing;
        }
        return true;
    }

    JournalContents& m_run;
    std::unordered_map<std::uint64_t, std::size_t> m_index;
};

} // namespace

int JournalContents::MovedCount() const {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.action == JournalAction::Move && !e.companion && e.state == ActionState::Done;
    }));
}

// The undo-end record alone is not enough, as an undo can go through every action and still leave
// files where they are. One entry whose latest result is Stayed makes this false.
bool JournalContents::IsUndone() const {
    return undoEnded && std::none_of(entries.begin(), entries.end(), [](const JournalEntry& e) {
               return e.undo == UndoResult::Stayed;
           });
}

// usedLength moves only past whole, accepted lines. The magic line is 20 bytes, so a following
// "end" line brings it to 24; a torn "D" record after that, without its newline, leaves it at 24.
std::optional<JournalContents> ParseJournal(std::string_view bytes) {
    // Zero bytes inside fields are written escaped, so a raw one cannot belong to a record. When
    // there is none, find gives npos and substr keeps everything.
    bytes = bytes.substr(0, bytes.find('\0'));
    const std::string_view magic(kJournalMagic);
    if (!bytes.starts_with(magic)) {
        return std::nullopt;
    }
    JournalContents run;
    Parser parser(run);
    std::size_t start = magic.size();
    run.usedLength = start;
    for (;;) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            break;
        }
        const std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && !parser.Take(journal::SplitFields(line))) {
            break;
        }
        start = end + 1;
        run.usedLength = start;
    }
    return run;
}

// On failure ec tells the cases apart: a file that cannot be opened, for whatever reason, gives
// no_such_file_or_directory, and one without the magic line gives invalid_argument.
std::optional<JournalContents> ReadJournal(const std::filesystem::path& file, std::error_code& ec) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[1 << 16];
    // The last block is usually short, which makes read fail although bytes arrived; gcount lets
    // that block in and ends the loop on the next turn.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // The test follows the append, so up to one buffer of 65536 bytes may lie beyond the
        // limit. What was read is still parsed.
        if (bytes.size() > kLargestJournal) {
            break;
        }
    }
    std::optional<JournalContents> run = ParseJournal(bytes);
    if (!run) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    run->file = file;
    ec.clear();
    return run;
}

bool IsJournalClosed(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::string_view closed(kJournalClosed);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    // Eight bytes: the seven of "closed" with its newline, and the newline before them. That extra
    // byte makes sure "closed" is a whole line and not the end of a longer record.
    const auto length = static_cast<std::streamoff>(closed.size() + 1);
    if (size < length) {
        return false;
    }
    std::string tail(static_cast<std::size_t>(length), '\0');
    in.seekg(size - length);
    in.read(tail.data(), length);
    return in && tail[0] == '\n' && std::string_view(tail).substr(1) == closed;
}
