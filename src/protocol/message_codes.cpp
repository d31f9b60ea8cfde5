#include "protocol/message_codes.h"

namespace kestrune::codes {
namespace {

// Code to table row, made once from the table.
struct Index {
    std::array<const MessageCode*, 256> rows{};
    constexpr Index() {
        for (const MessageCode& row : MESSAGE_CODES)
            rows[row.code] = &row;
    }
};
constexpr Index INDEX;

} // namespace

const MessageCode* find(int code) { return code >= 0 && code < 256 ? INDEX.rows[size_t(code)] : nullptr; }

QString log_name(int code) {
    const MessageCode* row = find(code);
    if (row && row->log_name)
        return QString::fromLatin1(row->log_name);
    return QString::asprintf("0x%02x", static_cast<unsigned>(code & 0xff));
}

} // namespace kestrune::codes
