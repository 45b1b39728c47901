#pragma once

// The program's document. It holds nothing: every database, index and report is opened, read and
// written by the views' commands in files of their own.
class CDocu {
public:
    // A new document is always ready.
    bool OnNewDocument() { return true; }
    // Stores and loads nothing.
    void Serialize(bool /*storing*/) {}
};
