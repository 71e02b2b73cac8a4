#pragma once
// What the program remembers between runs: the port choice and the data folder. The window
// reads and writes them only through this class; tests use MemorySettings, the program
// StoredSettings (QSettings).

#include <string>

namespace vantrel {

class AppSettings {
 public:
  virtual ~AppSettings() = default;
  // Empty: automatic (the USB listing); otherwise the one device path to use.
  virtual std::string PortChoice() const = 0;
  virtual void SetPortChoice(const std::string& path) = 0;
  // Where the day's files, the list files and the table backup go; empty: the working
  // directory.
  virtual std::string DataFolder() const = 0;
  virtual void SetDataFolder(const std::string& folder) = 0;
};

class MemorySettings : public AppSettings {
 public:
  std::string PortChoice() const override { return port_; }
  void SetPortChoice(const std::string& path) override { port_ = path; }
  std::string DataFolder() const override { return folder_; }
  void SetDataFolder(const std::string& folder) override { folder_ = folder; }

 private:
  std::string port_;
  std::string folder_;
};

// Kept by QSettings under the organisation "Vantrel". The data folder defaults to "Vantrel"
// in the user's documents.
class StoredSettings : public AppSettings {
 public:
  std::string PortChoice() const override;
  void SetPortChoice(const std::string& path) override;
  std::string DataFolder() const override;
  void SetDataFolder(const std::string& folder) override;
  static std::string DefaultDataFolder();
};

}  // namespace vantrel
