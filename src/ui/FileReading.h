// Reading files on worker threads while the window system is served: the start reads its data
// files and records this way before the main window is built, and the main window reads an
// added record this way while it keeps drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

// One file to read: the name the progress window shows (and whose size is measured), and the
// reading itself, which runs on a worker thread. A reading that can say how far it is calls
// Progress with the bytes read so far (Measured); the others count whole when they end.
struct TFileRead {
    std::string Name;
    std::function<void(const std::function<void(std::uintmax_t Bytes)> &Progress)> Read;
    bool Measured = false;
    // What the reading raised, for the caller to raise where it would have read the file.
    std::exception_ptr Error;
};

// Reads Files on worker threads, one per processor core (the files share out among them, the
// largest first; each file is read by one worker alone), and serves events meanwhile. When
// the reading takes more than a moment a progress window ("LoadProgress") shows: "Reading
// NAME" of the file begun last of those still being read, and a bar of the bytes done of all
// files together (busy while only readings that do not measure their progress run). With a
// Parent, the window is window-modal over it, and until it shows the parent's input waits,
// so that no second action starts on it; without one, it is a window of its own. Returns
// when every file is read; each reading's error is in its Error. With Keep, a progress window
// that showed is handed over instead of closed, so that it can stay until what is built of
// the files shows.
void ReadFilesWithProgress(std::vector<TFileRead> &Files, QWidget *Parent = nullptr,
                           std::unique_ptr<QWidget> *Keep = nullptr);

// How many files ReadFilesWithProgress has read on its workers in this process: tests see
// from it that a file was read ahead or off the window's thread.
std::size_t FilesReadOnWorkers();
