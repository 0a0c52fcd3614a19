// The compressed MusicXML container (.mxl): a zip archive with a mimetype entry, the
// META-INF/container.xml that names the root document, and the document itself.
#pragma once

#include <string>

namespace nv::musicxml {

// The archive's bytes holding `document` as `name` (e.g. "score.musicxml").
bool PackContainer(const std::string& document, const std::string& name, std::string& bytes,
                   std::string& error);

// The root document of an archive. Refuses archives whose root document is missing or larger
// than `maxSize` bytes when unpacked.
bool UnpackContainer(const std::string& bytes, std::string& document, std::string& error,
                     size_t maxSize = 256u << 20);

// Whether the bytes start like a zip archive.
bool LooksLikeContainer(const std::string& bytes);

} // namespace nv::musicxml
