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
    // Made once per code: a flood of frames under unknown codes must not format a name each.
    static const std::array<QString, 256> hex = [] {
        std::array<QString, 256> names;
        for (unsigned i = 0; i < names.size(); ++i)
            names[i] = QString::asprintf("0x%02x", i);
        return names;
    }();
    return hex[size_t(code & 0xff)];
}

} // namespace kestrune::codes
