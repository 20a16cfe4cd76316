#pragma once

#include <string>

namespace halcyra::tiff_layout {

// Whether a message libtiff gave while it decoded pixels tells of damaged data. Every error
// does but one about memory; a warning does when it tells of data missing or garbled: a fax line
// cut short or a strip ending early, corrupt or truncated JPEG data, a codec short of data.
// Harmless warnings (an old LZW dialect, a strip without its end code, surplus data dropped,
// junk before a JPEG strip's end marker, subsampling tags corrected) do not.
bool TellsOfDamage(bool error, const std::string& message);

// The one-line reason a page is refused for: its data is damaged, `what` says how (libtiff's
// words, or ours).
std::string DamagedDataReason(const std::string& what);

// libtiff's messages about damaged data while pixels are decoded. A tool's libtiff error and
// warning handlers pass every message to Hear; messages count only inside a Scope, so the
// complaints of reading tags never do.
class DamageWatch {
 public:
  void Hear(bool error, const std::string& message);

  // Listens while it lives; afterwards the watch is as it was before, so that a probe's
  // complaints explain no later failure.
  class Scope {
   public:
    explicit Scope(DamageWatch* watch);  // may be null: then nothing is heard
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // The first message heard in this scope that tells of damage; empty when none.
    const std::string& damage() const;

   private:
    DamageWatch* watch_;
    bool was_listening_ = false;
    std::string was_damage_;
  };

  // Whether a Scope is open, and the first message that told of damage in it.
  bool listening() const { return listening_; }
  const std::string& damage() const { return damage_; }

 private:
  bool listening_ = false;
  std::string damage_;
};

}  // namespace halcyra::tiff_layout
