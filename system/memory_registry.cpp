/*
 * Serves registry calls from a tree of shared nodes, one tree for each root key. Backend calls
 * turn a handle into a node through Resolve; opening and creating go through Walk, which has
 * Components split the path and apply the Wow6432Node redirection, then descends and may add keys;
 * success adds an entry to the handle table. The seeding and inspection methods start from a root
 * and use Find or Make, which take paths literally and skip both redirection and write denial.
 * Both sides share the nodes, so a seeded value is visible through open handles at once.
 */
#include "system/memory_registry.h"

#include <algorithm>
#include <cstring>

namespace tess {

// One key. Its parent's map and the open handles share ownership, so a node removed from the tree
// stays alive, with deleted set, until the last handle to it is closed.
struct MemoryRegistry::Node {
  struct Value {
    String name;
    uint32_t type = 0;
    String bytes;
  };
  String name;
  std::map<std::string, std::shared_ptr<Node>> children;  // by upper-cased name
  std::vector<Value> values;                              // in creation order
  bool deleted = false;
  // Checked on the key being changed: on the parent for a new subkey, on the key itself for value
  // changes and for its own deletion.
  bool deny_writes = false;
  KeySecurity security = KeySecurity::kInherited;

  // Names compare byte by byte with ASCII letters folded, over their whole length: a
  // name for the wide functions is UTF-16 and holds zero bytes.
  static bool SameName(const String& a, const String& b) {
    if (a.length() != b.length()) return false;
    for (int32_t i = 0; i < a.length(); ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]);
      unsigned char y = static_cast<unsigned char>(b[i]);
      if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
      if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
      if (x != y) return false;
    }
    return true;
  }
  Value* FindValue(const String& value_name) {
    for (auto& v : values) {
      if (SameName(v.name, value_name)) return &v;
    }
    return nullptr;
  }
};

namespace {

std::string Folded(const String& s) { return s.Uppered().str(); }

std::vector<String> SplitPath(const String& path) {
  std::vector<String> parts;
  for (const String& part : path.Split('\\')) {
    // Drops the empty parts left by leading, trailing or doubled backslashes: "\A\\B\" gives A and
    // B, and an empty path gives no parts.
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

constexpr RegistryHandle kRootHandleBase = 1;

}  // namespace

MemoryRegistry::MemoryRegistry(bool wow64) : wow64_(wow64) {
  for (int i = 0; i < kRegistryRootCount; ++i) {
    roots_[i] = std::make_shared<Node>();
    roots_[i]->name = kRegistryRoots[i].long_name;
  }
}

MemoryRegistry::~MemoryRegistry() = default;

RegistryHandle MemoryRegistry::RootHandle(RegistryRoot root) {
  return kRootHandleBase + static_cast<RegistryHandle>(root);
}

std::shared_ptr<MemoryRegistry::Node> MemoryRegistry::Resolve(RegistryHandle key) const {
  if (key >= kRootHandleBase && key < kRootHandleBase + kRegistryRootCount) {
    return roots_[key - kRootHandleBase];
  }
  auto it = handles_.find(key);
  if (it == handles_.end()) return nullptr;
  return it->second.node;
}

std::vector<std::string> MemoryRegistry::Components(RegistryHandle parent, const String& subkey,
                                                    uint32_t access) const {
  std::vector<std::string> out;
  for (const String& part : SplitPath(subkey)) out.push_back(part.str());
  // A 32-bit process on 64-bit Windows sees HKLM\Software\Wow6432Node as HKLM\Software
  // unless it asks for the 64-bit view.
  const bool from_machine_root = parent == kRootHandleBase + 0;
  // Under HKLM, "Software\Foo" becomes Software, Wow6432Node, Foo, and "Software" alone gets the
  // extra part too. A handle opened from the root was already redirected then, so paths relative
  // to it are left alone.
  if (wow64_ && from_machine_root && !(access & kViewKey64) && !out.empty() &&
      String(out[0]).EqualsNoCase("Software") &&
      !(out.size() > 1 && String(out[1]).EqualsNoCase("Wow6432Node"))) {
    out.insert(out.begin() + 1, "Wow6432Node");
  }
  return out;
}

// Descends one component at a time and, with create, adds the missing ones. A fresh key has no
// children and no write denial, so once one is added the rest follow without an error; a call that
// returns an error leaves the tree and *out unchanged. An empty path yields the parent node
// itself.
uint32_t MemoryRegistry::Walk(RegistryHandle parent, const String& subkey, uint32_t access,
                              bool create, KeySecurity security, std::shared_ptr<Node>* out,
                              bool* created) {
  std::shared_ptr<Node> node = Resolve(parent);
  if (!node) return kErrorInvalidHandle;
  // Testing the starting node is enough: DeleteSubkey unlinks a key as it marks it, so no deleted
  // node is reachable through children.
  if (node->deleted) return kErrorKeyDeleted;
  if (created) *created = false;
  for (const std::string& part : Components(parent, subkey, access)) {
    auto it = node->children.find(Folded(String(part)));
    if (it != node->children.end()) {
      node = it->second;
      continue;
    }
    if (!create) return kErrorFileNotFound;
    // Reached only for a missing component, so creating a key that already exists under a denied
    // one just opens it.
    if (node->deny_writes) return kErrorAccessDenied;
    auto child = std::make_shared<Node>();
    // The name keeps the spelling of the first creation while the map key is folded, so a later
    // "FOO" finds the key made as "Foo".
    child->name = String(part);
    child->security = security;
    node->children[Folded(String(part))] = child;
    node = child;
    if (created) *created = true;
  }
  *out = node;
  return kErrorSuccess;
}

uint32_t MemoryRegistry::OpenKey(RegistryHandle parent, const String& subkey, uint32_t access,
                                 RegistryHandle* out) {
  std::shared_ptr<Node> node;
  uint32_t error = Walk(parent, subkey, access, false, KeySecurity::kInherited, &node, nullptr);
  if (error != kErrorSuccess) return error;
  // Numbers count up and are not reused after CloseKey, so a closed handle does not come to mean
  // another key.
  RegistryHandle h = next_handle_++;
  handles_[h] = Open{node, access};
  *out = h;
  return kErrorSuccess;
}

uint32_t MemoryRegistry::CreateKey(RegistryHandle parent, const String& subkey, uint32_t access,
                                   KeySecurity security, RegistryHandle* out, bool* created) {
  std::shared_ptr<Node> node;
  uint32_t error = Walk(parent, subkey, access, true, security, &node, created);
  if (error != kErrorSuccess) return error;
  RegistryHandle h = next_handle_++;
  handles_[h] = Open{node, access};
  *out = h;
  return kErrorSuccess;
}

// Root handles are not in this table, so closing one erases nothing and it stays usable.
void MemoryRegistry::CloseKey(RegistryHandle key) { handles_.erase(key); }

// On entry *size is the buffer's capacity, on return the value's byte count. For an 8-byte value,
// null data gives 8 and success; a buffer of 4 gives 8 and kErrorMoreData with nothing copied. The
// type is set in both cases.
uint32_t MemoryRegistry::QueryValue(RegistryHandle key, const String& name, bool, uint32_t* type,
                                    uint8_t* data, uint32_t* size) {
  std::shared_ptr<Node> node = Resolve(key);
  if (!node) return kErrorInvalidHandle;
  if (node->deleted) return kErrorKeyDeleted;
  Node::Value* value = node->FindValue(name);
  if (!value) return kErrorFileNotFound;
  if (type) *type = value->type;
  const uint32_t needed = static_cast<uint32_t>(value->bytes.length());
  if (data == nullptr) {
    *size = needed;
    return kErrorSuccess;
  }
  if (*size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  if (needed) std::memcpy(data, value->bytes.data(), needed);
  *size = needed;
  return kErrorSuccess;
}

uint32_t MemoryRegistry::SetValue(RegistryHandle key, const String& name, bool, uint32_t type,
                                  const uint8_t* data, uint32_t size) {
  std::shared_ptr<Node> node = Resolve(key);
  if (!node) return kErrorInvalidHandle;
  if (node->deleted) return kErrorKeyDeleted;
  if (node->deny_writes) return kErrorAccessDenied;
  Node::Value* value = node->FindValue(name);
  if (!value) {
    // Adding may move the vector's storage, so the pointer is taken afterwards.
    node->values.push_back({name, 0, String()});
    value = &node->values.back();
  }
  value->type = type;
  value->bytes = String(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  return kErrorSuccess;
}

uint32_t MemoryRegistry::DeleteValue(RegistryHandle key, const String& name, bool) {
  std::shared_ptr<Node> node = Resolve(key);
  if (!node) return kErrorInvalidHandle;
  if (node->deleted) return kErrorKeyDeleted;
  Node::Value* value = node->FindValue(name);
  if (!value) return kErrorFileNotFound;
  if (node->deny_writes) return kErrorAccessDenied;
  // Subtracting the start of the array turns the pointer from FindValue into the index erase
  // needs. Values behind it move down by one, which also shifts their EnumValue index.
  node->values.erase(node->values.begin() + (value - node->values.data()));
  return kErrorSuccess;
}

uint32_t MemoryRegistry::DeleteSubkey(RegistryHandle key, const String& subkey,
                                      uint32_t view_bits) {
  std::shared_ptr<Node> parent = Resolve(key);
  if (!parent) return kErrorInvalidHandle;
  std::vector<std::string> parts = Components(key, subkey, view_bits);
  if (parts.empty()) return kErrorAccessDenied;
  std::shared_ptr<Node> node = parent;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto it = node->children.find(Folded(String(parts[i])));
    if (it == node->children.end()) return kErrorFileNotFound;
    node = it->second;
  }
  auto it = node->children.find(Folded(String(parts.back())));
  if (it == node->children.end()) return kErrorFileNotFound;
  if (!it->second->children.empty()) return kErrorAccessDenied;  // as RegDeleteKey
  if (it->second->deny_writes) return kErrorAccessDenied;
  // Marked before erase, which drops the tree's reference and ends the iterator. Handles still
  // open on the node see the mark, so a later QueryValue or SetValue gets kErrorKeyDeleted.
  it->second->deleted = true;
  node->children.erase(it);
  return kErrorSuccess;
}

uint32_t MemoryRegistry::EnumSubkey(RegistryHandle key, uint32_t index, String* name) {
  std::shared_ptr<Node> node = Resolve(key);
  if (!node) return kErrorInvalidHandle;
  if (index >= node->children.size()) return kErrorNoMoreItems;
  // The order is that of the upper-cased names, not of creation. Adding or deleting a subkey
  // between calls can shift the positions.
  auto it = node->children.begin();
  std::advance(it, index);
  *name = it->second->name;
  return kErrorSuccess;
}

uint32_t MemoryRegistry::EnumValue(RegistryHandle key, uint32_t index, String* name) {
  std::shared_ptr<Node> node = Resolve(key);
  if (!node) return kErrorInvalidHandle;
  if (index >= node->values.size()) return kErrorNoMoreItems;
  *name = node->values[index].name;
  return kErrorSuccess;
}

uint32_t MemoryRegistry::QueryInfo(RegistryHandle key, uint32_t* subkeys, uint32_t* values) {
  std::shared_ptr<Node> node = Resolve(key);
  if (!node) return kErrorInvalidHandle;
  if (node->deleted) return kErrorKeyDeleted;
  if (subkeys) *subkeys = static_cast<uint32_t>(node->children.size());
  if (values) *values = static_cast<uint32_t>(node->values.size());
  return kErrorSuccess;
}

// --- Seeding and inspection

std::shared_ptr<MemoryRegistry::Node> MemoryRegistry::Find(RegistryRoot root,
                                                           const String& path) const {
  // Reads the tree as stored, so a key created through a redirected call is found under
  // "Software\Wow6432Node".
  std::shared_ptr<Node> node = roots_[static_cast<int>(root)];
  for (const String& part : SplitPath(path)) {
    auto it = node->children.find(Folded(part));
    if (it == node->children.end()) return nullptr;
    node = it->second;
  }
  return node;
}

std::shared_ptr<MemoryRegistry::Node> MemoryRegistry::Make(RegistryRoot root, const String& path) {
  std::shared_ptr<Node> node = roots_[static_cast<int>(root)];
  for (const String& part : SplitPath(path)) {
    // For a missing name operator[] inserts a null pointer, which must be filled at once because
    // later walks follow the entries without a null test.
    auto& slot = node->children[Folded(part)];
    if (!slot) {
      slot = std::make_shared<Node>();
      slot->name = part;
    }
    node = slot;
  }
  return node;
}

void MemoryRegistry::SetValue(RegistryRoot root, const String& path, const String& name,
                              uint32_t type, const String& bytes) {
  std::shared_ptr<Node> node = Make(root, path);
  Node::Value* value = node->FindValue(name);
  if (!value) {
    node->values.push_back({name, 0, String()});
    value = &node->values.back();
  }
  value->type = type;
  value->bytes = bytes;
}

void MemoryRegistry::SetString(RegistryRoot root, const String& path, const String& name,
                               const String& text) {
  SetValue(root, path, name, kRegSz, text);
}

void MemoryRegistry::SetDword(RegistryRoot root, const String& path, const String& name,
                              uint32_t value) {
  String bytes;
  bytes.WriteU32(0, value);
  SetValue(root, path, name, kRegDword, bytes);
}

void MemoryRegistry::CreateKeyPath(RegistryRoot root, const String& path) { Make(root, path); }

bool MemoryRegistry::GetValue(RegistryRoot root, const String& path, const String& name,
                              uint32_t* type, String* bytes) const {
  std::shared_ptr<Node> node = Find(root, path);
  if (!node) return false;
  Node::Value* value = node->FindValue(name);
  if (!value) return false;
  if (type) *type = value->type;
  if (bytes) *bytes = value->bytes;
  return true;
}

bool MemoryRegistry::KeyExists(RegistryRoot root, const String& path) const {
  return Find(root, path) != nullptr;
}

// Creates the path if missing, then marks the key and its present descendants, using an explicit
// stack. Keys that Make adds later start unmarked, so seed the subtree first.
void MemoryRegistry::DenyWrites(RegistryRoot root, const String& path) {
  std::vector<std::shared_ptr<Node>> pending{Make(root, path)};
  while (!pending.empty()) {
    std::shared_ptr<Node> node = pending.back();
    pending.pop_back();
    node->deny_writes = true;
    for (auto& entry : node->children) pending.push_back(entry.second);
  }
}

KeySecurity MemoryRegistry::SecurityOf(RegistryRoot root, const String& path) const {
  std::shared_ptr<Node> node = Find(root, path);
  return node ? node->security : KeySecurity::kInherited;
}

}  // namespace tess
