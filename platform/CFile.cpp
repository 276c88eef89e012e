/*
 * Keeps one owner per handle: a move leaves -1 behind, and destruction closes whatever is still
 * held.
 */
#include "platform/CFile.h"

#include <utility>

namespace platform {

CFile::~CFile() {
    Close();
}

CFile::CFile(CFile&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

} // namespace platform
