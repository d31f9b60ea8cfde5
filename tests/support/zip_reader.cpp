/*
 * Opens the bytes as a read-only libzip archive and copies out the entries by index, giving all of
 * them or nothing.
 */
#include "support/zip_reader.h"

#include <zip.h>

namespace kestrune::test {

std::optional<std::vector<ZipEntry>> read_zip(const QByteArray& archive) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from `archive`, which must
    // stay unchanged until zip_close().
    zip_source_t* src = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    if (!src)
        return std::nullopt;
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) {
        // Only a successful open takes over the source, so it is freed here but not after
        // zip_close().
        zip_source_free(src);
        zip_error_fini(&error);
        return std::nullopt;
    }
    std::vector<ZipEntry> entries;
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            ok = false;
            break;
        }
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            ok = false;
            break;
        }
        QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        // A short read or an error (-1) rejects the whole archive; an empty entry passes, with 0
        // equal to 0.
        if (got != static_cast<zip_int64_t>(st.size)) {
            ok = false;
            break;
        }
        entries.push_back({QString::fromUtf8(st.name), data});
    }
    zip_close(za);
    zip_error_fini(&error);
    if (!ok)
        return std::nullopt;
    return entries;
}

} // namespace kestrune::test
