#pragma once

#include <system_error>

#include "platform/keychain.h"

namespace nivora {

// Failures of the face profile store. An unexpected keychain status is carried as the error's
// value itself (statuses are never positive); `invalidData` is the one positive value.
enum class FaceProfileStoreError { invalidData = 1 };

const std::error_category& faceProfileStoreCategory();
std::error_code make_error_code(FaceProfileStoreError error);
// unexpectedStatus(status): described as the keychain's text for the status (or "Unknown keyring
// error"), then the status in parentheses.
std::error_code unexpectedStatus(KeychainStatus status);

}  // namespace nivora

template <>
struct std::is_error_code_enum<nivora::FaceProfileStoreError> : std::true_type {};
