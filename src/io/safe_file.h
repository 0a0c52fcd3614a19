// The one way the program writes a file, and reads one from outside: every writer (scores,
// settings, MIDI, ABC, PDF, pictures, dumps, and whatever comes later) hands its bytes to
// WriteOutputFile, so that they all keep the same promises:
//
//   - "-" is standard output, and only "-": a target that is a folder, a device or a pipe is
//     refused with a clear reason (so /dev/stdout, a FIFO or /dev/null are refused too);
//   - a symbolic link is written through: the file it names is replaced and the link kept
//     (a dangling link creates the file it names);
//   - the replaced file keeps its permissions; a new file gets 0666 less the umask;
//   - a read-only file is never replaced;
//   - a target that is one of the command's own input files is refused, however it is named;
//   - the bytes go to a temporary file beside the target; every write, the fsync and the close
//     are checked, and only a complete file is renamed over the target. On any failure the
//     temporary file is removed and the old file is left exactly as it was;
//   - temporary files that this module left behind in the target's folder (a writer that was
//     killed) are removed by the next write there.
//
// Typical use:
//
//     nv::WriteOptions w;
//     w.inputs = {scorePath};                         // never write over what was read
//     if (nv::WriteError e = nv::CheckOutputTarget(out, w)) return fail(OutputErrorMessage(out, e));
//     ... make the bytes (the check first, so no work is done for a target that is refused) ...
//     if (nv::WriteError e = nv::WriteOutputFile(out, bytes, w)) return fail(OutputErrorMessage(out, e));
//
// ReadInputFile is the bounded reader for outside data: regular files only (a FIFO never blocks
// it, a device is never read), and nothing larger than the caller's limit is read at all.
//
// No Qt: the core links this library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// Why a write or read was refused or failed.
enum class OutputFault {
    None,
    Folder,   // the target is a folder
    NotFile,  // a device, pipe or socket (standard output only through "-")
    ReadOnly, // an existing read-only file
    IsInput,  // the target is a file the command reads
    TooManyLinks,
    Create,   // the temporary file could not be made (folder missing, not writable...)
    Write,    // a write, fsync or close failed (disk full, file too large, I/O error)
    Rename,   // the finished file could not take the target's place
    TooLarge, // (reading) the file is larger than the caller accepts
    Open,     // (reading) the file cannot be opened or read
};

struct WriteError {
    OutputFault fault = OutputFault::None;
    int code = 0; // the system's error number, when there is one
    explicit operator bool() const { return fault != OutputFault::None; }
    // Why, in the program's words ("the disk is full", "it is a folder"); the same cause gives
    // the same words whichever writer met it.
    std::string reason() const;
};

struct WriteOptions {
    // Files the command has read or will read; the target may be none of them (compared by
    // device and inode, so another name or a link to an input is caught as well).
    std::vector<std::string> inputs;
};

// Whether `path` may be written: answers no error for "-" and for a file that may be created or
// replaced. A writer calls it before doing the work, then WriteOutputFile checks again.
WriteError CheckOutputTarget(const std::string& path, const WriteOptions& options = {});

// Writes `bytes` to `path` as described above ("-": to standard output, checked and flushed).
WriteError WriteOutputFile(const std::string& path, std::string_view bytes, const WriteOptions& options = {});

// A file written piece by piece (audio as it is rendered, a PDF as its pages are drawn) with the
// same promises as WriteOutputFile: the bytes go to a locked temporary file beside the target,
// which only commit() renames over it. A file never committed (a failure, an exception, a
// return) is removed when the object goes, and one whose writer was killed is removed by the
// next write in that folder. A writer that cannot take bytes from us (a library that opens a
// file by name) may write to temporaryPath() instead: the lock stays, as it is the same file.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks the target as CheckOutputTarget does and makes the temporary file. Not for "-".
    WriteError open(const std::string& path, const WriteOptions& options = {});
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    const std::string& temporaryPath() const { return m_temporary; }
    // Appends bytes, checking every write.
    WriteError write(std::string_view bytes);
    // Syncs and closes the file and renames it over the target. When everything went through
    // write(), the file's size is checked against what was written.
    WriteError commit();
    // Removes the temporary file; the target stays as it was.
    void abandon();

private:
    std::string m_target, m_temporary;
    int m_fd = -1;
    unsigned long long m_written = 0;
    WriteError m_error;
};

// Writes all of `bytes` to standard output (after anything stdio still holds), checking every
// write.
WriteError WriteStandardOutput(std::string_view bytes);

// Flushes stdio's standard output and tells whether everything written to it arrived.
WriteError FlushStandardOutput();

// "Cannot write PATH: REASON", the one message for a failed or refused output file.
std::string OutputErrorMessage(const std::string& path, const WriteError& error);

// The file a path finally names once every symbolic link is followed (the path itself when it
// is no link); the file need not exist. Empty with errno ELOOP for a loop of links.
std::string ResolveLinks(const std::string& path);

// Reads a whole regular file of at most `maxBytes` bytes. Refuses a folder, device or pipe
// (without blocking on a FIFO) and a larger file, before reading anything.
WriteError ReadInputFile(const std::string& path, size_t maxBytes, std::string& bytes);

// The reason for a refused read, e.g. "it is larger than 4194304 bytes".
std::string InputErrorMessage(const std::string& path, const WriteError& error, size_t maxBytes);

// Removes, in `folder`, the temporary files of writes that were interrupted: those of this
// module whose writer is gone, and the older forms of earlier versions once they are a day old.
// Called by every write; answers how many were removed.
int RemoveStaleTemporaries(const std::string& folder);

// Whether a file name is one of this module's temporary files.
bool IsOutputTemporaryName(const std::string& name);

} // namespace nv
