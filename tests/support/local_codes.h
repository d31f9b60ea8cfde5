// The message type codes by name for the local server's features: msg::DRAFT_PICK and so on.
#pragma once

#include "protocol/message_codes.h"

#include <QtGlobal>

namespace kestrune::test::msg {

#define KESTRUNE_LOCAL_CODE(code, NAME, named) inline constexpr quint8 NAME = code;
KESTRUNE_MESSAGE_CODES(KESTRUNE_LOCAL_CODE)
#undef KESTRUNE_LOCAL_CODE

} // namespace kestrune::test::msg
