/*
 * Packs a MusicXML document into an in-memory .mxl zip archive and unpacks one back. Packing
 * builds the archive over an empty growable buffer source and adds a stored mimetype, a
 * container.xml naming the document, and the document itself. It then closes the archive and
 * copies the finished bytes out of the kept source. Unpacking opens the bytes read-only and finds
 * the root document through container.xml, else by extension. It reads that document with
 * readEntry, which caps both the stated and the actually read size.
 */
#include "musicxml/container.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <pugixml.hpp>
#include <zip.h>

namespace nv::musicxml {

namespace {

// The %s is filled with the document's name by snprintf in PackContainer.
const char* kContainerXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<container>
  <rootfiles>
    <rootfile full-path="%s" media-type="application/vnd.recordare.musicxml+xml"/>
  </rootfiles>
</container>
)";

// Each zip_error_t passed here is finished, so callers that report through it need no
// zip_error_fini of their own.
std::string zipError(zip_error_t* e) {
    std::string s = zip_error_strerror(e);
    zip_error_fini(e);
    return s;
}

// Deleter for the read-only archive: zip_discard closes it without writing anything back.
struct ArchiveCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};

// Reads a whole entry, refusing more than `maxSize` bytes.
bool readEntry(zip_t* z, const std::string& name, size_t maxSize, std::string& out, std::string& error) {
    zip_stat_t st;
    zip_stat_init(&st);
    // Any zip_stat failure is reported as a missing entry, whatever its cause.
    if (zip_stat(z, name.c_str(), 0, &st) != 0) {
        error = "the archive has no entry " + name;
        return false;
    }
    // The stated size is trusted only when libzip marks it valid; with maxSize 1 MiB, a stated 2
    // MiB entry fails here before any read.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > maxSize) {
        error = "the entry " + name + " is too large";
        return false;
    }
    zip_file_t* f = zip_fopen(z, name.c_str(), 0);
    if (!f) {
        error = zip_strerror(z);
        return false;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            error = zip_file_strerror(f);
            zip_fclose(f);
            return false;
        }
        if (n == 0) break;
        // The stated size may lie; what is read is what counts.
        if (out.size() + static_cast<size_t>(n) > maxSize) {
            zip_fclose(f);
            error = "the entry " + name + " is too large";
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    zip_fclose(f);
    return true;
}

} // namespace

bool LooksLikeContainer(const std::string& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0;
}

bool PackContainer(const std::string& document, const std::string& name, std::string& bytes,
                   std::string& error) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!mem) {
        error = zipError(&ze);
        return false;
    }
    // The extra reference keeps mem alive after zip_close, so the finished archive can be read
    // back from it.
    zip_source_keep(mem);
    zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &ze);
    if (!z) {
        error = zipError(&ze);
        zip_source_free(mem);
        return false;
    }
    char containerXml[1024];
    std::snprintf(containerXml, sizeof containerXml, kContainerXml, name.c_str());
    const std::string mimetype = "application/vnd.recordare.musicxml";
    // `store` keeps the entry uncompressed; the buffers are not copied until zip_close.
    auto add = [&](const std::string& entry, const std::string& data, bool store) {
        // The archive copies the data when it is closed, so the buffers outlive that.
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        if (!s) return false;
        zip_int64_t idx = zip_file_add(z, entry.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(s);
            return false;
        }
        if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        return true;
    };
    std::string containerText = containerXml;
    // The mimetype comes first and uncompressed, so that a reader can recognise the archive.
    if (!add("mimetype", mimetype, true) || !add("META-INF/container.xml", containerText, false) ||
        !add(name, document, false)) {
        error = zip_strerror(z);
        zip_discard(z);
        zip_source_free(mem);
        return false;
    }
    if (zip_close(z) != 0) {
        error = zip_strerror(z);
        zip_discard(z);
        zip_source_free(mem);
        return false;
    }
    // After zip_close the source holds the whole archive; it is copied in 64 KiB reads, and a
    // negative read leaves ok false.
    bool ok = zip_source_open(mem) == 0;
    if (ok) {
        bytes.clear();
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_source_read(mem, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
        ok = n == 0;
        zip_source_close(mem);
    }
    if (!ok) error = "the archive could not be read back";
    zip_source_free(mem);
    return ok;
}

bool UnpackContainer(const std::string& bytes, std::string& document, std::string& error, size_t maxSize) {
    zip_error_t ze;
    zip_error_init(&ze);
    // The source reads the caller's bytes in place without freeing them; z lives only within this
    // call.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    if (!src) {
        error = zipError(&ze);
        return false;
    }
    // ZIP_CHECKCONS has libzip check the archive's consistency on open, so damaged archives fail
    // here.
    std::unique_ptr<zip_t, ArchiveCloser> z(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze));
    if (!z) {
        error = zipError(&ze);
        zip_source_free(src);
        return false;
    }
    zip_error_fini(&ze);

    // The root document named by the container, else the first .musicxml or .xml entry.
    std::string root;
    std::string containerText;
    std::string ignored;
    // container.xml is read with a 1 MiB cap and its errors ignored; any failure falls through to
    // the search by extension.
    if (readEntry(z.get(), "META-INF/container.xml", 1u << 20, containerText, ignored)) {
        pugi::xml_document doc;
        if (doc.load_buffer(containerText.data(), containerText.size(),
                            pugi::parse_default & ~pugi::parse_doctype)) {
            // Only the first rootfile counts; a missing full-path attribute gives an empty root
            // and so the fallback.
            pugi::xml_node rf = doc.child("container").child("rootfiles").child("rootfile");
            root = rf.attribute("full-path").as_string();
        }
    }
    if (root.empty()) {
        zip_int64_t n = zip_get_num_entries(z.get(), 0);
        // The first match in archive order wins; "a.xml" matches, "META-INF/x.xml" is skipped, and
        // a bare ".xml" is too short to count.
        for (zip_int64_t i = 0; i < n && root.empty(); ++i) {
            const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
            if (!name) continue;
            std::string s = name;
            if (s.rfind("META-INF/", 0) == 0) continue;
            auto ends = [&](const char* ext) {
                size_t l = std::strlen(ext);
                return s.size() > l && s.compare(s.size() - l, l, ext) == 0;
            };
            if (ends(".musicxml") || ends(".xml")) root = s;
        }
    }
    if (root.empty()) {
        error = "the archive names no score";
        return false;
    }
    // A root named by container.xml but absent from the archive fails here with the no-entry
    // error.
    return readEntry(z.get(), root, maxSize, document, error);
}

} // namespace nv::musicxml
