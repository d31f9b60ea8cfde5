// protoc plugin that turns the message schema into the client's own message classes.
//
// The classes follow the client's object model rather than libprotobuf's: every integer is
// held as a signed 64-bit number, sub-messages are shared (std::shared_ptr), repeated fields
// keep a backing list and a live count, and fields are encoded in declaration order (which
// is not always number order). Encoding never packs repeated numbers; decoding accepts a
// packed run too, and a key whose wire type is not the declared one is skipped.
#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::compiler::CodeGenerator;
using google::protobuf::compiler::GeneratorContext;

namespace {

enum class Kind { Int, Bool, String, Bytes, Message };

Kind kind_of(const FieldDescriptor* f) {
    switch (f->type()) {
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_ENUM:
        return Kind::Int;
    case FieldDescriptor::TYPE_BOOL:
        return Kind::Bool;
    case FieldDescriptor::TYPE_STRING:
        return Kind::String;
    case FieldDescriptor::TYPE_BYTES:
        return Kind::Bytes;
    case FieldDescriptor::TYPE_MESSAGE:
        return Kind::Message;
    default:
        return Kind::Int; // rejected in check()
    }
}

bool supported(const FieldDescriptor* f) {
    switch (f->type()) {
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_ENUM:
    case FieldDescriptor::TYPE_BOOL:
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
    case FieldDescriptor::TYPE_MESSAGE:
        return true;
    default:
        return false;
    }
}

const std::set<std::string>& cpp_keywords() {
    static const std::set<std::string> k = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
        "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
        "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
        "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
        "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
        "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
        "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
        "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
        "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq", "signals", "slots",
        "emit", "foreach"};
    return k;
}

std::string member(const FieldDescriptor* f) {
    std::string n = f->name();
    if (cpp_keywords().count(n))
        n += "_";
    return n;
}

uint32_t wire_type(Kind k) { return (k == Kind::Int || k == Kind::Bool) ? 0 : 2; }

uint64_t key_of(const FieldDescriptor* f, uint32_t wt) {
    return (static_cast<uint64_t>(f->number()) << 3) | wt;
}

size_t varint_size(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// The key's bytes as a C array initialiser, e.g. "0xC0, 0x01".
std::string key_bytes(uint64_t key, size_t* len) {
    std::ostringstream s;
    size_t n = 0;
    do {
        uint8_t b = key & 0x7F;
        key >>= 7;
        if (key)
            b |= 0x80;
        if (n)
            s << ", ";
        s << "0x" << std::hex << static_cast<int>(b) << std::dec;
        ++n;
    } while (key);
    *len = n;
    return s.str();
}

std::string elem_type(const FieldDescriptor* f) {
    switch (kind_of(f)) {
    case Kind::Int:
        return "qint64";
    case Kind::Bool:
        return "bool";
    case Kind::String:
        return "std::string";
    case Kind::Bytes:
        return "QByteArray";
    case Kind::Message:
        return "std::shared_ptr<" + f->message_type()->name() + ">";
    }
    return "";
}

std::string zero_of(const FieldDescriptor* f) {
    switch (kind_of(f)) {
    case Kind::Int:
        return "0";
    case Kind::Bool:
        return "false";
    case Kind::String:
        return "std::string()";
    case Kind::Bytes:
        return "QByteArray()";
    case Kind::Message:
        return "nullptr";
    }
    return "";
}

class Generator : public CodeGenerator {
public:
    bool Generate(const FileDescriptor* file, const std::string&, GeneratorContext* ctx,
                  std::string* error) const override {
        if (!check(file, error))
            return false;
        std::string base = file->name();
        if (base.size() > 6 && base.substr(base.size() - 6) == ".proto")
            base = base.substr(0, base.size() - 6);
        {
            std::unique_ptr<google::protobuf::io::ZeroCopyOutputStream> out(ctx->Open(base + ".h"));
            google::protobuf::io::Printer p(out.get(), '$');
            std::string text = header(file);
            p.PrintRaw(text);
        }
        {
            std::unique_ptr<google::protobuf::io::ZeroCopyOutputStream> out(ctx->Open(base + ".cpp"));
            google::protobuf::io::Printer p(out.get(), '$');
            std::string text = source(file, base);
            p.PrintRaw(text);
        }
        return true;
    }

private:
    static bool check(const FileDescriptor* file, std::string* error) {
        for (int i = 0; i < file->message_type_count(); ++i) {
            const Descriptor* m = file->message_type(i);
            if (m->nested_type_count()) {
                *error = m->name() + ": nested messages are not supported";
                return false;
            }
            if (m->real_oneof_decl_count()) {
                *error = m->name() + ": oneof is not supported";
                return false;
            }
            for (int j = 0; j < m->field_count(); ++j) {
                const FieldDescriptor* f = m->field(j);
                if (!supported(f) || f->is_map()) {
                    *error = m->name() + "." + f->name() + ": field type is not supported";
                    return false;
                }
                if (f->is_repeated() && kind_of(f) == Kind::Message &&
                    f->message_type()->file() != file) {
                    *error = m->name() + "." + f->name() + ": messages of other files are not supported";
                    return false;
                }
            }
        }
        return true;
    }

    static std::string ns_open(const FileDescriptor* file) {
        std::string ns = file->package().empty() ? "protocol" : file->package();
        return "namespace " + ns + " {\n";
    }

    static void enum_decl(std::ostringstream& s, const EnumDescriptor* e, const std::string& indent) {
        s << indent << "enum " << e->name() << " : qint64 {\n";
        for (int i = 0; i < e->value_count(); ++i)
            s << indent << "    " << e->value(i)->name() << " = " << e->value(i)->number() << ",\n";
        s << indent << "};\n";
    }

    static std::string header(const FileDescriptor* file) {
        std::ostringstream s;
        std::string ns = file->package().empty() ? "protocol" : file->package();
        s << "// Generated from " << file->name() << " by protoc-gen-kestrune. Do not edit.\n"
          << "#pragma once\n\n"
          << "#include \"protocol/wire.h\"\n\n"
          << "#include <QByteArray>\n#include <QtGlobal>\n\n"
          << "#include <memory>\n#include <string>\n#include <string_view>\n#include <vector>\n\n"
          << ns_open(file) << "\n";
        for (int i = 0; i < file->enum_type_count(); ++i)
            enum_decl(s, file->enum_type(i), "");
        s << "\n";
        for (int i = 0; i < file->message_type_count(); ++i)
            s << "class " << file->message_type(i)->name() << ";\n";
        s << "\n";
        for (int i = 0; i < file->message_type_count(); ++i) {
            const Descriptor* m = file->message_type(i);
            const std::string& n = m->name();
            s << "class " << n << " final : public Message {\n"
              << "public:\n";
            for (int e = 0; e < m->enum_type_count(); ++e)
                enum_decl(s, m->enum_type(e), "    ");
            s << "    static constexpr std::string_view kProtoName = \"" << m->full_name() << "\";\n\n"
              << "    void Init() override;\n"
              << "    std::string_view ProtoName() const override { return kProtoName; }\n"
              << "    using Message::ParseFromBytes;\n"
              << "    using Message::SerializeToBytes;\n\n";
            // Singular fields as plain members at their zero values.
            for (int j = 0; j < m->field_count(); ++j) {
                const FieldDescriptor* f = m->field(j);
                if (f->is_repeated())
                    continue;
                s << "    " << elem_type(f) << " " << member(f);
                if (kind_of(f) == Kind::Int)
                    s << " = 0";
                else if (kind_of(f) == Kind::Bool)
                    s << " = false";
                s << ";\n";
            }
            // Repeated fields: backing list, live count and the six list operations.
            for (int j = 0; j < m->field_count(); ++j) {
                const FieldDescriptor* f = m->field(j);
                if (!f->is_repeated())
                    continue;
                const std::string t = elem_type(f);
                const std::string x = f->name();
                s << "\n    // " << x << "\n"
                  << "    std::vector<" << t << "> _" << x << ";\n"
                  << "    qsizetype _" << x << "_size = 0;\n"
                  << "    qsizetype " << x << "_size() const { return _" << x << "_size; }\n"
                  << "    std::vector<" << t << "> " << x << "() const;\n"
                  << "    " << t << " get_" << x << "(qint64 i) const;\n"
                  << "    " << t << " add_" << x << "(" << t << " item);\n";
                if (kind_of(f) == Kind::Message) {
                    s << "    " << t << " add_" << x << "();\n"
                      << "    void append_" << x << "(const std::vector<" << t << ">& list);\n"
                      << "    void append_" << x << "(const std::vector<std::shared_ptr<Message>>& list);\n";
                } else {
                    s << "    void append_" << x << "(const std::vector<" << t << ">& list);\n";
                }
                s << "    void clear_" << x << "() { _" << x << "_size = 0; }\n";
            }
            s << "\n    size_t _byte_size() const override;\n"
              << "    uint8_t* _write(uint8_t* p) const override;\n"
              << "    bool _parse(const uint8_t*& p, const uint8_t* end, int depth, wire::ParseBudget& budget) override;\n"
              << "};\n\n";
        }
        s << "} // namespace " << ns << "\n\n"
          << "namespace com = " << ns << ";\n";
        return s.str();
    }

    // Code that sizes one value of field f held in expression v.
    static std::string size_expr(const FieldDescriptor* f, const std::string& v) {
        switch (kind_of(f)) {
        case Kind::Int:
            return "wire::varint_size(static_cast<uint64_t>(" + v + "))";
        case Kind::Bool:
            return "1";
        case Kind::String:
        case Kind::Bytes:
            return "wire::length_delimited_size(static_cast<size_t>(" + v + ".size()))";
        case Kind::Message:
            return "wire::length_delimited_size(" + v + "->_byte_size())";
        }
        return "0";
    }

    static std::string write_stmt(const FieldDescriptor* f, const std::string& v) {
        switch (kind_of(f)) {
        case Kind::Int:
            return "p = wire::write_varint(p, static_cast<uint64_t>(" + v + "));";
        case Kind::Bool:
            return "*p++ = " + v + " ? 1 : 0;";
        case Kind::String:
        case Kind::Bytes:
            return "p = wire::write_bytes(p, " + v + ".data(), static_cast<size_t>(" + v + ".size()));";
        case Kind::Message:
            return "p = wire::write_message(p, *" + v + ");";
        }
        return "";
    }

    static std::string key_write(const FieldDescriptor* f) {
        size_t len;
        const std::string bytes = key_bytes(key_of(f, wire_type(kind_of(f))), &len);
        if (len == 1)
            return "*p++ = " + bytes + ";";
        return "{ static constexpr uint8_t k[] = {" + bytes + "}; std::memcpy(p, k, " +
               std::to_string(len) + "); p += " + std::to_string(len) + "; }";
    }

    static std::string source(const FileDescriptor* file, const std::string& base) {
        std::ostringstream s;
        std::string ns = file->package().empty() ? "protocol" : file->package();
        s << "// Generated from " << file->name() << " by protoc-gen-kestrune. Do not edit.\n"
          << "#include \"" << base << ".h\"\n\n"
          << "#include <cstring>\n\n"
          << ns_open(file) << "\n";
        for (int i = 0; i < file->message_type_count(); ++i) {
            const Descriptor* m = file->message_type(i);
            const std::string& n = m->name();

            // Init
            s << "void " << n << "::Init() {\n";
            for (int j = 0; j < m->field_count(); ++j) {
                const FieldDescriptor* f = m->field(j);
                const std::string x = member(f);
                if (f->is_repeated())
                    s << "    clear_" << f->name() << "();\n";
                else if (kind_of(f) == Kind::Message)
                    s << "    if (" << x << ") " << x << "->Init();\n";
                else if (kind_of(f) == Kind::Int)
                    s << "    " << x << " = 0;\n";
                else if (kind_of(f) == Kind::Bool)
                    s << "    " << x << " = false;\n";
                else
                    s << "    " << x << ".clear();\n";
            }
            s << "}\n\n";

            // List operations
            for (int j = 0; j < m->field_count(); ++j) {
                const FieldDescriptor* f = m->field(j);
                if (!f->is_repeated())
                    continue;
                const std::string t = elem_type(f);
                const std::string x = f->name();
                const std::string b = "_" + x, c = "_" + x + "_size";
                s << "std::vector<" << t << "> " << n << "::" << x << "() const {\n"
                  << "    return std::vector<" << t << ">(" << b << ".begin(), " << b << ".begin() + " << c << ");\n"
                  << "}\n\n"
                  << t << " " << n << "::get_" << x << "(qint64 i) const {\n"
                  << "    if (i < 1 || i > " << c << ") return " << zero_of(f) << ";\n"
                  << "    return " << b << "[static_cast<size_t>(i - 1)];\n"
                  << "}\n\n"
                  << t << " " << n << "::add_" << x << "(" << t << " item) {\n";
                if (kind_of(f) == Kind::Message)
                    s << "    // A list element is never absent.\n"
                      << "    if (!item) item = std::make_shared<" << f->message_type()->name() << ">();\n";
                s << "    if (" << c << " < static_cast<qsizetype>(" << b << ".size())) " << b
                  << "[static_cast<size_t>(" << c << ")] = item;\n"
                  << "    else " << b << ".push_back(item);\n"
                  << "    ++" << c << ";\n"
                  << "    return item;\n"
                  << "}\n\n";
                if (kind_of(f) == Kind::Message) {
                    const std::string mt = f->message_type()->name();
                    s << t << " " << n << "::add_" << x << "() { return add_" << x << "(std::make_shared<" << mt << ">()); }\n\n"
                      << "void " << n << "::append_" << x << "(const std::vector<" << t << ">& list) {\n"
                      << "    for (const auto& e : list) if (e) add_" << x << "(e);\n"
                      << "}\n\n"
                      << "void " << n << "::append_" << x << "(const std::vector<std::shared_ptr<Message>>& list) {\n"
                      << "    for (const auto& e : list) if (auto m = std::dynamic_pointer_cast<" << mt << ">(e)) add_" << x << "(m);\n"
                      << "}\n\n";
                } else {
                    s << "void " << n << "::append_" << x << "(const std::vector<" << t << ">& list) {\n"
                      << "    for (const auto& e : list) add_" << x << "(e);\n"
                      << "}\n\n";
                }
            }

            // Size
            s << "size_t " << n << "::_byte_size() const {\n    size_t n = 0;\n";
            for (int j = 0; j < m->field_count(); ++j) {
                const FieldDescriptor* f = m->field(j);
                const std::string x = member(f);
                const size_t klen = varint_size(key_of(f, wire_type(kind_of(f))));
                if (f->is_repeated()) {
                    s << "    for (qsizetype i = 0; i < _" << f->name() << "_size; ++i) {\n"
                      << "        const auto& v = _" << f->name() << "[static_cast<size_t>(i)];\n"
                      << "        n += " << klen << " + " << size_expr(f, "v") << ";\n"
                      << "    }\n";
                } else {
                    std::string test;
                    switch (kind_of(f)) {
                    case Kind::Int: test = x + " != 0"; break;
                    case Kind::Bool: test = x; break;
                    case Kind::String: test = "!" + x + ".empty()"; break;
                    case Kind::Bytes: test = "!" + x + ".isEmpty()"; break;
                    case Kind::Message: test = x; break;
                    }
                    s << "    if (" << test << ") n += " << klen << " + " << size_expr(f, x) << ";\n";
                }
            }
            s << "    _size = n;\n    return n;\n}\n\n";

            // Write, in declaration order
            s << "uint8_t* " << n << "::_write(uint8_t* p) const {\n";
            for (int j = 0; j < m->field_count(); ++j) {
                const FieldDescriptor* f = m->field(j);
                const std::string x = member(f);
                if (f->is_repeated()) {
                    s << "    for (qsizetype i = 0; i < _" << f->name() << "_size; ++i) {\n"
                      << "        const auto& v = _" << f->name() << "[static_cast<size_t>(i)];\n"
                      << "        " << key_write(f) << "\n"
                      << "        " << write_stmt(f, "v") << "\n"
                      << "    }\n";
                } else {
                    std::string test;
                    switch (kind_of(f)) {
                    case Kind::Int: test = x + " != 0"; break;
                    case Kind::Bool: test = x; break;
                    case Kind::String: test = "!" + x + ".empty()"; break;
                    case Kind::Bytes: test = "!" + x + ".isEmpty()"; break;
                    case Kind::Message: test = x; break;
                    }
                    s << "    if (" << test << ") {\n"
                      << "        " << key_write(f) << "\n"
                      << "        " << write_stmt(f, x) << "\n"
                      << "    }\n";
                }
            }
            s << "    return p;\n}\n\n";

            // Parse
            s << "bool " << n << "::_parse(const uint8_t*& p, const uint8_t* end, int depth, wire::ParseBudget& budget) {\n"
              << "    (void)depth;\n"
              << "    (void)budget;\n"
              << "    while (p < end) {\n"
              << "        const uint8_t* start = p;\n"
              << "        uint64_t key;\n"
              << "        if (!wire::read_varint(p, end, key)) { p = start; return false; }\n"
              << "        switch (key) {\n";
            for (int j = 0; j < m->field_count(); ++j) {
                const FieldDescriptor* f = m->field(j);
                const std::string x = member(f);
                const Kind k = kind_of(f);
                const uint64_t key = key_of(f, wire_type(k));
                s << "        case " << key << "ULL: {\n";
                if (!f->is_repeated()) {
                    switch (k) {
                    case Kind::Int:
                        s << "            uint64_t v;\n"
                          << "            if (!wire::read_varint(p, end, v)) { p = start; return false; }\n"
                          << "            " << x << " = static_cast<qint64>(v);\n";
                        break;
                    case Kind::Bool:
                        s << "            uint64_t v;\n"
                          << "            if (!wire::read_varint(p, end, v)) { p = start; return false; }\n"
                          << "            " << x << " = v != 0;\n";
                        break;
                    case Kind::String:
                        s << "            if (!wire::read_string(p, end, " << x << ")) { p = start; return false; }\n";
                        break;
                    case Kind::Bytes:
                        s << "            if (!wire::read_bytes(p, end, " << x << ")) { p = start; return false; }\n";
                        break;
                    case Kind::Message:
                        s << "            if (!" << x << ") {\n"
                          << "                if (!budget.take(wire::ParseBudget::object_cost(sizeof(" << f->message_type()->name() << ")))) { p = start; return false; }\n"
                          << "                " << x << " = std::make_shared<" << f->message_type()->name() << ">();\n"
                          << "            } else {\n"
                          << "                " << x << "->Init();\n"
                          << "            }\n"
                          << "            if (!wire::read_message(p, end, *" << x << ", depth, budget)) { p = start; return false; }\n";
                        break;
                    }
                } else {
                    const std::string add = "add_" + f->name();
                    switch (k) {
                    case Kind::Int:
                        s << "            uint64_t v;\n"
                          << "            if (!wire::read_varint(p, end, v) || !budget.take(sizeof(qint64))) { p = start; return false; }\n"
                          << "            " << add << "(static_cast<qint64>(v));\n";
                        break;
                    case Kind::Bool:
                        s << "            uint64_t v;\n"
                          << "            if (!wire::read_varint(p, end, v) || !budget.take(sizeof(bool))) { p = start; return false; }\n"
                          << "            " << add << "(v != 0);\n";
                        break;
                    case Kind::String:
                        s << "            std::string v;\n"
                          << "            if (!wire::read_string(p, end, v) || !budget.take(sizeof(std::string) + v.size())) { p = start; return false; }\n"
                          << "            " << add << "(std::move(v));\n";
                        break;
                    case Kind::Bytes:
                        s << "            QByteArray v;\n"
                          << "            if (!wire::read_bytes(p, end, v) || !budget.take(sizeof(QByteArray) + size_t(v.size()))) { p = start; return false; }\n"
                          << "            " << add << "(std::move(v));\n";
                        break;
                    case Kind::Message:
                        s << "            if (!budget.take(wire::ParseBudget::object_cost(sizeof(" << f->message_type()->name() << ")))) { p = start; return false; }\n"
                          << "            auto v = std::make_shared<" << f->message_type()->name() << ">();\n"
                          << "            if (!wire::read_message(p, end, *v, depth, budget)) { p = start; return false; }\n"
                          << "            " << add << "(std::move(v));\n";
                        break;
                    }
                }
                s << "            break;\n        }\n";
                // A repeated number field also accepts a packed run.
                if (f->is_repeated() && (k == Kind::Int || k == Kind::Bool)) {
                    s << "        case " << key_of(f, 2) << "ULL: {\n"
                      << "            size_t len;\n"
                      << "            if (!wire::read_length(p, end, len)) { p = start; return false; }\n"
                      << "            const uint8_t* q = p;\n"
                      << "            const uint8_t* run_end = p + len;\n"
                      << "            uint64_t v;\n"
                      << "            while (q < run_end && wire::read_varint(q, run_end, v)) {\n"
                      << "                if (!budget.take(" << (k == Kind::Bool ? "sizeof(bool)" : "sizeof(qint64)") << ")) { p = start; return false; }\n"
                      << "                add_" << f->name()
                      << (k == Kind::Bool ? "(v != 0);\n" : "(static_cast<qint64>(v));\n")
                      << "            }\n"
                      << "            p = run_end;\n"
                      << "            break;\n        }\n";
                }
            }
            s << "        default:\n"
              << "            if (!wire::skip(p, end, static_cast<uint32_t>(key & 7))) { p = start; return false; }\n"
              << "            break;\n"
              << "        }\n"
              << "    }\n"
              << "    return true;\n"
              << "}\n\n";
        }
        s << "} // namespace " << ns << "\n";
        return s.str();
    }
};

} // namespace

int main(int argc, char* argv[]) {
    Generator generator;
    return google::protobuf::compiler::PluginMain(argc, argv, &generator);
}
