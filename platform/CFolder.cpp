/*
 * Hands an open folder from one owner to the next, leaving -1 behind so Close skips the moved-from
 * object.
 */
#include "platform/CFolder.h"

#include <utility>

namespace platform {

CFolder::~CFolder() {
    Close();
}

CFolder::CFolder(CFolder&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

CFolder& CFolder::operator=(CFolder&& other) noexcept {
    // Without this test a self-move would close the folder and keep -1.
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

} // namespace platform
