/*
 * Forwards preference calls to one process-wide store, which Install sets without taking
 * ownership. With no store, reads give 0 or false and deletes do nothing.
 */
#include "platform/core/log.h"
#include "platform/store/store.h"

namespace sd {
namespace {

Store* g_store = nullptr;
bool g_reported = false;  // the missing store was logged since the last Install

}  // namespace

void Prefs::Install(Store* store) {
  g_store = store;
  // Rearms the report, so after Install(nullptr) the first lost write is logged and later ones
  // stay quiet.
  g_reported = false;
}

Store* Prefs::Installed() {
  return g_store;
}

int32_t Prefs::GetInt(std::string_view key) {
  return g_store ? g_store->GetInt(key) : 0;
}

bool Prefs::HasKey(std::string_view key) {
  return g_store && g_store->HasKey(key);
}

void Prefs::DeleteKey(std::string_view key) {
  if (g_store) g_store->DeleteKey(key);
}

void Prefs::SetInt(std::string_view key, int32_t value) {
  if (g_store) {
    g_store->SetInt(key, value);
    return;
  }
  if (!g_reported) Log::Error("store: no store is open; the write of \"{}\" is lost", key);
  g_reported = true;
}

}  // namespace sd
