// What the player has typed in the message field of the open conversation, kept across the
// view's redraws.
#pragma once

#include <QString>

namespace kestrune::social {

// What the player has typed in the field of one conversation: kept while the same one is
// drawn again, emptied when another opens or the account changes.
template <typename Key> class KeptDraft {
public:
    explicit KeptDraft(Key none) : _none(none), _of(none) {}
    QString& of(const Key& key) {
        if (key != _of) {
            _text.clear();
            _of = key;
        }
        return _text;
    }
    void forget() {
        _text.clear();
        _of = _none;
    }

private:
    Key _none;
    Key _of;
    QString _text;
};

} // namespace kestrune::social
