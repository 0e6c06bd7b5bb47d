#ifndef KESTOVA_CLIENTFILE_H
#define KESTOVA_CLIENTFILE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Protocol
{
// A client file that a COPY LOCAL reads or writes. It is opened without
// blocking, and every wait for it (a FIFO nobody feeds or reads yet) also
// watches the load's cancel flag, so that a cancelled load stops within a
// tenth of a second wherever it waits on the file. Every failure throws
// ClientException naming the file.
class ClientFile
{
public:
    enum Mode
    {
        // An input of the load.
        Input,
        // An exceptions or rejected-data file of the load, opened for appending
        // and created when missing. A FIFO that no process reads fails at once.
        Output,
    };

    // cancelled: set from another thread to end the load; may be NULL.
    ClientFile(const std::string& name, Mode mode, const std::atomic<bool>* cancelled);
    ~ClientFile();
    ClientFile(const ClientFile&) = delete;
    ClientFile& operator=(const ClientFile&) = delete;

    // Empties a regular file, so that an output holds this load's rows only; a
    // device or FIFO is written as it is. Nothing is ever removed.
    void startAfresh();
    // Up to size bytes into out, waiting for the first of them; 0 at the end of the file.
    size_t read(uint8_t* out, size_t size);
    // Writes all size bytes.
    void write(const uint8_t* data, size_t size);

    const std::string& name() const { return m_name; }
    // Whether the two are one file (device and inode), whatever their names.
    bool isSameFileAs(const ClientFile& other) const;

private:
    void open(Mode mode);
    // Until the file is ready for the events; throws once the load is cancelled.
    void waitFor(short events);

    std::string m_name;
    int m_fd;
    const std::atomic<bool>* m_cancelled;
};

} // namespace Protocol

#endif
