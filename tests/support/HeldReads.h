#pragma once
// Reads of the user's files that do not end, as a test makes them.
namespace PlvTestSupport {

// Holds every read the process's bounded readers make of a file whose name ends in suffix (as a file
// whose bytes never come), and every try of such a file given up, until Release or its end, and counts
// them apart. On its end, also after a failed assertion, the reads go on, the hook is removed and the
// files given up are forgotten. One at a time.
class HeldReads {
public:
    // Holds the first mostHeld reads (all by default); later ones go on.
    explicit HeldReads(const wchar_t* suffix, int mostHeld = 1 << 30);
    ~HeldReads();
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;
    bool Ready() const;
    // Lets every held read and try, and each one after, go on.
    void Release();
    // Lets the tries of files given up that come from now on go: the file answers them, though the
    // reads given up never end.
    void LetTriesGo();
    // The reads callers made, and the tries of files given up.
    int Count() const;
    int Tries() const;
};

} // namespace PlvTestSupport
