/*
 * Keeps the ownership tree and the state bits that go with it. Inserting or removing updates the
 * owner's list and the component's back pointer together, then sends out Notification. Loading is
 * a bracket: BeginLoading sets the bits, components created inside it inherit them from their
 * owner, and EndLoading clears csReading and calls Loaded, which clears csLoading.
 */
#include "platform/core/vcl/classes.h"

#include <algorithm>

namespace lumbra {

TComponent::TComponent(TComponent* owner) {
  if (owner) {
    // A component made while its owner is being read or designed shares it.
    state_ |= owner->state_ & (csLoading | csReading | csDesigning);
    owner->InsertComponent(this);
  }
}

TComponent::~TComponent() {
  state_ |= csDestroying;
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  // Each is detached before it dies so it never sees a half-destroyed owner.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    RemoveComponent(c);
    c->state_ |= csDestroying;
    delete c;
  }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (auto* c : components_) {
    const std::string& n = c->Name();
    // std::equal takes its length from the first range, so the sizes must match before name is
    // read alongside it.
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
  if (!c || c->owner_ == this) return;
  if (c->owner_) c->owner_->RemoveComponent(c);
  components_.push_back(c);
  c->owner_ = this;
  for (auto* other : components_)
    if (other != c) other->Notification(c, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it == components_.end()) return;
  components_.erase(it);
  c->owner_ = nullptr;
  // When this is called from ~TComponent, the derived parts of c are already gone, so a handler
  // may compare the pointer but not use it as its former type.
  for (auto* other : components_) other->Notification(c, TOperation::opRemove);
  Notification(c, TOperation::opRemove);
}

void TComponent::SetDesigning(bool designing) {
  SetStateBit(csDesigning, designing);
  for (auto* c : components_) c->SetDesigning(designing);
}

void TComponent::BeginLoading() {
  state_ |= csLoading | csReading;
  for (auto* c : components_) c->state_ |= csLoading | csReading;
}

void TComponent::EndLoading() {
  // Copy: a Loaded handler may create or free components.
  std::vector<TComponent*> owned = components_;
  for (auto* c : owned) {
    // A component freed by an earlier Loaded has left components_, so this compares addresses
    // without touching the dead one.
    if (std::find(components_.begin(), components_.end(), c) == components_.end()) continue;
    c->state_ &= ~csReading;
    if (c->state_ & csLoading) c->Loaded();
  }
  state_ &= ~csReading;
  Loaded();
}

void TComponent::Loaded() { state_ &= ~csLoading; }

void TComponent::Notification(TComponent* /*component*/, TOperation /*op*/) {}

void TComponent::SetStateBit(TComponentStateBit bit, bool on) {
  if (on)
    state_ |= bit;
  else
    state_ &= ~bit;
}

}  // namespace lumbra
