// What the machine allows an extraction: every entry of a zip archive decoded on all
// workers by the fastest decoder at hand (whole with libdeflate up to 8 MiB of decoded
// and compressed bytes, in pieces with ISA-L above: decoding a large entry whole into
// memory of its size is slower), its CRC checked, and written to its file with plain
// open, write and close; the folders made first on one thread. Entries go to the workers
// through one atomic index, in no order; no unnamed files, no confinement, no log, no
// progress. The floor that an extraction is measured against.
#pragma once

#include <string>

// False, with a line on standard error, when an entry cannot be read, decoded or written.
bool DecodeAndWriteAll(const std::string& archive, const std::string& folder, unsigned threads);
