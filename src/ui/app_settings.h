#pragma once
// What the program remembers between runs: the port choice, the data folder, the operator's
// name and the organisation the protocols of analysis name. The window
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
  // The name the measurement page's "Operator" field last held.
  virtual std::string OperatorName() const = 0;
  virtual void SetOperatorName(const std::string& name) = 0;
  // The organisation's name and address at the head of a protocol of analysis.
  virtual std::string OrganisationName() const = 0;
  virtual void SetOrganisationName(const std::string& name) = 0;
  virtual std::string OrganisationAddress() const = 0;
  virtual void SetOrganisationAddress(const std::string& address) = 0;
};

class MemorySettings : public AppSettings {
 public:
  std::string PortChoice() const override { return port_; }
  void SetPortChoice(const std::string& path) override { port_ = path; }
  std::string DataFolder() const override { return folder_; }
  void SetDataFolder(const std::string& folder) override { folder_ = folder; }
  std::string OperatorName() const override { return operator_; }
  void SetOperatorName(const std::string& name) override { operator_ = name; }
  std::string OrganisationName() const override { return organisation_; }
  void SetOrganisationName(const std::string& name) override { organisation_ = name; }
  std::string OrganisationAddress() const override { return address_; }
  void SetOrganisationAddress(const std::string& address) override { address_ = address; }

 private:
  std::string port_;
  std::string folder_;
  std::string operator_;
  std::string organisation_;
  std::string address_;
};

// The remembered settings, with a data folder of this run only (vantrel --data-folder): the
// rest is read from and kept in base.
class RunDataFolder : public AppSettings {
 public:
  RunDataFolder(AppSettings& base, std::string folder) : base_(base), folder_(std::move(folder)) {}
  std::string PortChoice() const override { return base_.PortChoice(); }
  void SetPortChoice(const std::string& path) override { base_.SetPortChoice(path); }
  std::string DataFolder() const override { return folder_; }
  void SetDataFolder(const std::string& folder) override { folder_ = folder; }
  std::string OperatorName() const override { return base_.OperatorName(); }
  void SetOperatorName(const std::string& name) override { base_.SetOperatorName(name); }
  std::string OrganisationName() const override { return base_.OrganisationName(); }
  void SetOrganisationName(const std::string& name) override { base_.SetOrganisationName(name); }
  std::string OrganisationAddress() const override { return base_.OrganisationAddress(); }
  void SetOrganisationAddress(const std::string& address) override {
    base_.SetOrganisationAddress(address);
  }

 private:
  AppSettings& base_;
  std::string folder_;
};

// Kept by QSettings under the organisation "Vantrel". The data folder defaults to "Vantrel"
// in the user's documents. The organisation of the protocols is kept where vantrel-cli report
// reads it: $XDG_CONFIG_HOME/vantrel/vantrel.ini, keys protocol/organisation and
// protocol/address.
class StoredSettings : public AppSettings {
 public:
  std::string PortChoice() const override;
  void SetPortChoice(const std::string& path) override;
  std::string DataFolder() const override;
  void SetDataFolder(const std::string& folder) override;
  std::string OperatorName() const override;
  void SetOperatorName(const std::string& name) override;
  std::string OrganisationName() const override;
  void SetOrganisationName(const std::string& name) override;
  std::string OrganisationAddress() const override;
  void SetOrganisationAddress(const std::string& address) override;
  static std::string DefaultDataFolder();
};

}  // namespace vantrel
