#pragma once
// The per-user store a run reads and writes: registry values and highscores. A windowed run uses
// the user's own store; a headless run (and `brindle exec`) gets a fresh, empty store of its own,
// removed when the run ends (or by a later run, should this one be killed), so that two identical
// runs give the same output and never touch the user's real values. A store named on the command
// line is used as it is, in either kind of run.
#include <functional>
#include <string>

namespace brindle {

class UserStore {
  public:
    // named: the folder given by --user-store (created when missing); empty: the default for the
    // kind of run. Failing to make a fresh folder falls back to the user's store, with a note.
    UserStore(const std::string& named, bool fresh);
    ~UserStore();
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // The store's folder for the registry; empty: the user's own (Registry_DefaultDir).
    const std::string& Dir() const { return dir_; }

    // Removes, in base, the fresh stores of runs that were killed before removing them (their
    // lock names a process that is gone). Making a fresh store sweeps its folder first. Each path
    // removed goes to removed; returns how many.
    static int RemoveStale(const std::string& base, const std::function<void(const std::string&)>& removed);

  private:
    std::string dir_;
    std::string removeAtEnd_;  // the fresh folder this run made
};

}  // namespace brindle
