#pragma once
// A setting of the program (a global such as the working mode) given a value for the length of
// a scope and put back as it was when the scope ends, even when a failed assertion leaves the
// test early: the next test of the same process starts from what the program starts with.

template <class T> class RestoredValue {
public:
    RestoredValue(T& setting, T value) : setting_(setting), saved_(setting) { setting_ = value; }
    ~RestoredValue() { setting_ = saved_; }
    RestoredValue(const RestoredValue&) = delete;
    RestoredValue& operator=(const RestoredValue&) = delete;

private:
    T& setting_;
    T saved_;
};
