// What the machine allows an extraction: every entry of a zip archive decoded whole in
// memory with libdeflate on all workers, its CRC checked, and written to its file with
// plain open, write and close; the folders made first on one thread. Entries go to the
// workers through one atomic index, in no order; no unnamed files, no confinement, no
// log, no progress. The floor that an extraction is measured against.
#pragma once

#include <string>

// False, with a line on standard error, when an entry cannot be read, decoded or written.
bool DecodeAndWriteAll(const std::string& archive, const std::string& folder, unsigned threads);
