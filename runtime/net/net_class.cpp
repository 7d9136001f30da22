// net_class.cpp: building the class tables (bits, hashes, levels) and the limits of parameters.
#include "runtime/net/net_class.h"

#include <cassert>
#include <cctype>

namespace morkel {

// Builds the per-class tables that drive networked calls and synchronized state, and checks
// received floats against their limits. Entries are made as temporaries, adjusted by chained
// modifiers, then copied into a NetClass, whose constructor merges in the base's table, assigns
// dirty bits and indexes calls by hash. The base table must be complete first and outlive this
// one, because the merged lists point at its entries. After construction the table is only read,
// through the lookups at the end.
bool CheckFloat(float value, const ArgLimits& limits, const DecodeContext& context) {
  // Turning off the finite check accepts the value outright, so min, max and the world bound are
  // not consulted either.
  if (!limits.finite) return true;
  if (!std::isfinite(value)) return false;
  if (limits.worldBound && std::fabs(value) > context.worldBound) return false;
  return value >= limits.min && value <= limits.max;
}

const char* CallKindName(CallKind kind) {
  switch (kind) {
    case CallKind::Command: return "Command";
    case CallKind::Rpc: return "RPC";
    case CallKind::TargetRpc: return "TargetRPC";
  }
  return "?";
}

// ---------------- call entries ----------------

ArgLimits& CallEntry::Arg(const char* arg) {
  for (ArgLimits& limits : args)
    if (limits.name == arg) return limits;
  assert(false && "no parameter of that name in the table entry");
  static ArgLimits none;
  return none;
}

// Modifiers work on a temporary and move it out again, which lets them chain inside the table's
// initializer list.
CallEntry CallEntry::Channel(int channelIndex) && {
  assert(channelIndex >= 0 && channelIndex < 3);
  channel = static_cast<uint8_t>(channelIndex);
  return std::move(*this);
}

// An explicit range replaces the world bound, so with a bound of 100000 a range of 0 to 200000
// still accepts 150000.
CallEntry CallEntry::Range(const char* arg, double low, double high) && {
  ArgLimits& limits = Arg(arg);
  limits.min = low;
  limits.max = high;
  limits.worldBound = false;
  return std::move(*this);
}

// Only the lower limit changes: with the default bound of 100000, a float given AtLeast 0 accepts
// 0 to 100000.
CallEntry CallEntry::AtLeast(const char* arg, double low) && {
  Arg(arg).min = low;
  return std::move(*this);
}

CallEntry CallEntry::MaxLength(const char* arg, size_t bytes) && {
  Arg(arg).maxLength = bytes;
  return std::move(*this);
}

CallEntry CallEntry::Unbounded(const char* arg) && {
  Arg(arg).worldBound = false;
  return std::move(*this);
}

CallEntry CallEntry::AllowNonFinite(const char* arg) && {
  ArgLimits& limits = Arg(arg);
  limits.finite = false;
  limits.worldBound = false;
  return std::move(*this);
}

CallEntry CallEntry::SkipOnHost() && {
  assert(kind == CallKind::Rpc && "only an RPC to all clients can skip the host");
  skipOnHost = true;
  return std::move(*this);
}

SyncEntry SyncEntry::OwnerOnly() && {
  ownerOnly = true;
  return std::move(*this);
}

SyncEntry SyncEntry::Pose() && {
  pose = true;
  return std::move(*this);
}

SyncEntry SyncEntry::OwnerMoves() && {
  ownerMoves = true;
  return std::move(*this);
}

SyncEntry SyncEntry::OnBit(int baseBit) && {
  sharedBit = baseBit;
  return std::move(*this);
}

namespace detail {

// Splits at commas and trims blanks: "from, force" gives "from", then " force" cut to "force".
// With no names, parameters become arg0, arg1 and so on.
std::vector<ArgLimits> ParseArgNames(const char* names, size_t count) {
  std::vector<ArgLimits> argLimits;
  std::string text = names ? names : "";
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t first = name.find_first_not_of(" \t");
    size_t last = name.find_last_not_of(" \t");
    argLimits.push_back({.name = first == std::string::npos ? "" : name.substr(first, last - first + 1)});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (argLimits.empty())
    for (size_t i = 0; i < count; ++i) argLimits.push_back({.name = "arg" + std::to_string(i)});
  assert(argLimits.size() == count && "the parameter names do not match the method's parameters");
  // Decoding indexes this list by parameter position, so its size must equal count even where
  // asserts are compiled out.
  argLimits.resize(count);
  return argLimits;
}

}  // namespace detail

// ---------------- the class table ----------------

NetClass::NetClass(const NetClass* base, const char* className, std::initializer_list<NetDecl> declarations)
    : base_(base), className_(className) {
  // Both vectors are filled completely before the loops below take pointers to their elements; a
  // later push_back could reallocate and leave those dangling.
  for (const NetDecl& declaration : declarations) {
    if (auto* call = std::get_if<CallEntry>(&declaration)) calls_.push_back(*call);
    else if (auto* var = std::get_if<SyncEntry>(&declaration)) vars_.push_back(*var);
    else if (auto* state = std::get_if<LevelState>(&declaration)) state_ = *state;
    else if (auto* options = std::get_if<StateOptions>(&declaration)) {
      // Negative means not set, so separate channel and interval declarations combine without
      // erasing each other.
      if (options->channel >= 0) stateChannel_ = options->channel;
      if (options->interval >= 0) sendInterval_ = options->interval;
    }
  }
  if (base_) {
    callsByHash_ = base_->callsByHash_;
    allCalls_ = base_->allCalls_;
    allVars_ = base_->allVars_;
    stateLevels_ = base_->stateLevels_;
    bitCount_ = base_->bitCount_;
    ownerOnlyMask_ = base_->ownerOnlyMask_;
    poseMask_ = base_->poseMask_;
    ownerMovesMask_ = base_->ownerMovesMask_;
    referenceMask_ = base_->referenceMask_;
    if (stateChannel_ < 0) stateChannel_ = base_->stateChannel_;
    if (sendInterval_ < 0) sendInterval_ = base_->sendInterval_;
  }
  for (SyncEntry& var : vars_) {
    // A shared bit takes no new number and adds nothing to the masks; bitCount_ stays as it was.
    if (var.sharedBit >= 0) {
      assert(var.sharedBit < bitCount_ && "a shared bit belongs to a base level");
      var.bit = var.sharedBit;
      allVars_.push_back(&var);
      continue;
    }
    // The masks are 32-bit integers, so valid bits are 0 to 31.
    assert(bitCount_ < 32 && "a networked component has at most 32 synchronized variables");
    // Counting continues from the base: after six base variables, the first one here gets bit 6,
    // mask 0x40.
    var.bit = bitCount_++;
    if (var.ownerOnly) ownerOnlyMask_ |= 1u << var.bit;
    if (var.pose) poseMask_ |= 1u << var.bit;
    if (var.ownerMoves) ownerMovesMask_ |= 1u << var.bit;
    if (var.resolve) referenceMask_ |= 1u << var.bit;
    allVars_.push_back(&var);
  }
  for (const CallEntry& call : calls_) {
    // The map already holds the base's calls, so reusing a base call's name also trips the assert.
    [[maybe_unused]] bool unique = callsByHash_.emplace(call.hash, &call).second;
    assert(unique && "two messages of one networked class share a name hash");
    allCalls_.push_back(&call);
  }
  if (!vars_.empty() || state_.write) stateLevels_.push_back(this);
  // Must follow the variable loop and the push above, so that poses and state blocks of this level
  // and its bases all count.
  for (const NetClass* level : stateLevels_)
    if (level->state_.write) poseMask_ = 0;
  stateName_ = std::string("State ") + className_;
  stateKey_ = NameHash(stateName_);
}

const CallEntry* NetClass::FindCall(uint32_t hash) const {
  auto it = callsByHash_.find(hash);
  return it == callsByHash_.end() ? nullptr : it->second;
}

// Linear search, since a member key has equality but no hash.
const CallEntry* NetClass::FindCall(const MemberKey& key) const {
  for (const CallEntry* call : allCalls_)
    if (call->key == key) return call;
  return nullptr;
}

const SyncEntry* NetClass::FindVar(const MemberKey& key) const {
  for (const SyncEntry* var : allVars_)
    if (var->key == key) return var;
  return nullptr;
}

}  // namespace morkel
