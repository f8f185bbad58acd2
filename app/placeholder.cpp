// Keeps the core library non-empty until its folders add sources.
namespace qx::app {
int coreLibraryVersion() { return 1; }
} // namespace qx::app
