/*
 * Numbers the failures that the library raises and turns such a number into an HRESULT of the
 * Files facility, the one the module gives for its messages.
 */
#pragma once

#include "common/errors/codes.h"

namespace hx::vli {

// Identifiers of the library's messages, as raised.

constexpr WORD kDestinationInvalid = 35951;
constexpr WORD kSourceInvalid = 35952;
constexpr WORD kReadingFailed = 35953;
constexpr WORD kNotEnoughMemory = 35956;
constexpr WORD kHeaderCorrupt = 35958;
constexpr WORD kOptionsUnsupported = 35969;
constexpr WORD kOnlyIn64Bit = 35970;

constexpr HRESULT OwnCode(WORD message)
{
    return HXU::OwnCode(message, HXU::Facility::Files);
}

} // namespace hx::vli
