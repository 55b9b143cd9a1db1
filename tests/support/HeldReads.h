#pragma once
// Reads of the user's files that do not end, as a test makes them.
namespace PlvTestSupport {

// Holds every read the process's bounded readers make of a file whose name ends in suffix (as a file
// whose bytes never come), until Release or its end, and counts them. On its end, also after a failed
// assertion, the reads go on, the hook is removed and the files given up are forgotten. One at a time.
class HeldReads {
public:
    explicit HeldReads(const wchar_t* suffix);
    ~HeldReads();
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;
    bool Ready() const;
    // Lets every held read, and each one after, go on.
    void Release();
    int Count() const;
};

} // namespace PlvTestSupport
