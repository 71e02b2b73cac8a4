/*
 * Ties a PDF protocol to the history results it was made of, and later tells what became of them.
 * On the way out, SealOf names and digests the results, ResultsDigest condenses that list into one
 * digest, and SealXmp writes both into the PDF's metadata packet. On the way back, ReadSeal finds
 * the packet, has ReadPacket check it against its own digest, and VerifySeal compares each sealed
 * digest with the history. Writer and reader must agree on element names, tag spelling and the
 * digested text, so a change on one side needs the same change on the other.
 */
#include "report/protocol_seal.h"

#include <algorithm>
#include <optional>

#include "base/markup.h"
#include "base/text.h"
#include "base/utf8.h"
#include "history/history_store.h"
#include "history/result_content.h"

namespace vantrel::report {
namespace {

// Our namespace in the XMP packet, and the prefix this program writes it with (a tool that
// rewrites the packet may choose another: the reader takes the one the packet declares).
constexpr std::string_view kNamespace = "urn:vantrel:protocol-seal:1";
constexpr std::string_view kPrefix = "vseal";
// ReadSeal searches for these two markers, while SealXmp spells them out in its literals; the two
// must stay the same.
constexpr std::string_view kPacketBegin = "<?xpacket begin=";
constexpr std::string_view kPacketEnd = "<?xpacket end=";

// Appends the UTF-8 form of a code point (one XML 1.0 allows); false for any other.
bool AppendCodePoint(std::string& out, unsigned long cp) {
  // The gaps leave out the surrogates D800 to DFFF, FFFE and FFFF, and the control characters
  // other than tab, line feed and carriage return.
  const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                       (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
  if (!allowed) return false;
  utf8::Append(out, static_cast<char32_t>(cp));
  return true;
}

// The text of an element's content with the five named entities and character references
// resolved; nothing when it holds markup or an entity of another kind.
std::optional<std::string> XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Markup, and control characters XML 1.0 does not allow in its text.
    if (c == '<' || (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'))
      return std::nullopt;
    if (c != '&') {
      out += c;
      continue;
    }
    const size_t end = text.find(';', i);
    // At most 9 characters fit between "&" and ";", enough for "#x10FFFF". This also bounds the
    // number below: seven hex digits give at most 0xFFFFFFF, so cp cannot overflow even in 32
    // bits.
    if (end == std::string_view::npos || end - i > 10) return std::nullopt;
    const std::string_view name = text.substr(i + 1, end - i - 1);
    // Leaves i on the semicolon, and the loop's own step moves past it. name is a view into text
    // and stays valid.
    i = end;
    if (name == "amp")
      out += '&';
    else if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (name.size() >= 2 && name[0] == '#') {
      // Only a small x marks hexadecimal; "#X41" is taken as decimal and refused at the X. The
      // size test above makes name[1] readable, and "#x" alone is refused for having no digits.
      const bool hex = name[1] == 'x';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      if (digits.empty()) return std::nullopt;
      unsigned long cp = 0;
      for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        if (v < 0) return std::nullopt;
        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
      }
      if (!AppendCodePoint(out, cp)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view s) { return Trim(s, " \t\n\r"); }

// The prefix the packet binds our namespace to: the name in xmlns:NAME="<namespace>" (either
// quote); nothing when it declares none.
std::optional<std::string_view> OurPrefix(std::string_view packet) {
  // The search goes by the quoted namespace and then backwards to the name, because the prefix is
  // the part that may differ. In xmlns:vseal="urn:vantrel:protocol-seal:1" it steps over the
  // equals sign, collects "xmlns:vseal" and returns "vseal", a view into the packet.
  for (const char quote : {'"', '\''}) {
    const std::string value = std::string(1, quote) + std::string(kNamespace) + quote;
    size_t at = packet.find(value);
    while (at != std::string_view::npos) {
      // Back over blanks and "=" to the attribute's name.
      size_t end = at;
      while (end > 0 && IsBlank(packet[end - 1])) --end;
      if (end > 0 && packet[end - 1] == '=') {
        --end;
        while (end > 0 && IsBlank(packet[end - 1])) --end;
        // The name ends at a blank or "<" and is followed back for at most 64 characters, which
        // bounds the work on each hit.
        size_t begin = end;
        while (begin > 0 && end - begin < 64 && !IsBlank(packet[begin - 1]) &&
               packet[begin - 1] != '<')
          --begin;
        const std::string_view name = packet.substr(begin, end - begin);
        constexpr std::string_view kXmlns = "xmlns:";
        if (name.size() > kXmlns.size() && name.substr(0, kXmlns.size()) == kXmlns)
          return name.substr(kXmlns.size());
      }
      // The value may also stand where it binds no prefix, so the search goes on to its next
      // occurrence.
      at = packet.find(value, at + 1);
    }
  }
  return std::nullopt;
}

// The content of the first element <prefix:name>...</prefix:name> (no attributes).
std::optional<std::string_view> Element(std::string_view packet, std::string_view prefix,
                                        std::string_view name) {
  // The tags are matched to the letter: an attribute or a blank before ">" makes the element count
  // as absent. SealXmp therefore writes its own elements without either.
  const std::string open = "<" + std::string(prefix) + ":" + std::string(name) + ">";
  const std::string close = "</" + std::string(prefix) + ":" + std::string(name) + ">";
  const size_t begin = packet.find(open);
  if (begin == std::string_view::npos) return std::nullopt;
  const size_t from = begin + open.size();
  const size_t end = packet.find(close, from);
  if (end == std::string_view::npos) return std::nullopt;
  return packet.substr(from, end - from);
}

// Starts from a new reading, so the seal fields ReadPacket had filled before a failure are not
// handed on.
SealReading Damaged(std::string why) {
  SealReading r;
  r.outcome = SealReading::Outcome::kDamaged;
  r.damage = Failure::Of(Failure::Kind::kBadLine, std::move(why));
  return r;
}

// Checks from the outside in: the four elements, their texts, the form of the digest, each result,
// then the digest over all results. kFound is set only after the last check, and each failure
// returns at once with its reason.
SealReading ReadPacket(std::string_view packet, std::string_view prefix) {
  SealReading r;
  const auto number = Element(packet, prefix, "ProtocolNumber");
  const auto madeAt = Element(packet, prefix, "MadeAt");
  const auto digest = Element(packet, prefix, "ResultsDigest");
  const auto results = Element(packet, prefix, "Results");
  if (!number || !madeAt || !digest || !results)
    return Damaged(
        "its metadata lacks the protocol number, the time it was made, the digest or "
        "the results");
  // The protocol number keeps its blanks as written, while the time and the digest are trimmed.
  const auto numberText = XmlText(*number);
  const auto madeText = XmlText(Trimmed(*madeAt));
  if (!numberText || !madeText) return Damaged("its metadata holds texts that are not plain text");
  r.seal.protocolNumber = *numberText;
  r.seal.madeAt = *madeText;
  r.seal.resultsDigest = std::string(Trimmed(*digest));
  if (!history::IsSha256Hex(r.seal.resultsDigest))
    return Damaged("its digest is not 64 hexadecimal digits");
  // The results list: every text between its tags is one "<key> <digest>".
  std::string_view rest = *results;
  // Each round takes the text up to the next tag and then drops that tag, whatever its name. For
  // "<rdf:li>K D</rdf:li>" the first round finds empty text, the second finds "K D". Text after
  // the last tag is still read before the loop ends.
  while (!rest.empty()) {
    const size_t tag = rest.find('<');
    const std::string_view text = Trimmed(rest.substr(0, tag));
    if (!text.empty()) {
      // Tested before the entry is parsed and added, so the list never grows past the bound.
      if (r.seal.results.size() >= kMaxSealedResults)
        return Damaged("its metadata names more than " + std::to_string(kMaxSealedResults) +
                       " results");
      const size_t space = text.find(' ');
      SealedResult s;
      // Without a space both key and digest stay empty, and the check below refuses the entry.
      if (space != std::string_view::npos) {
        s.key = std::string(text.substr(0, space));
        s.digest = std::string(Trimmed(text.substr(space + 1)));
      }
      if (!history::IsResultKey(s.key) || !history::IsSha256Hex(s.digest))
        return Damaged("its metadata names a result that is not a result's name and digest");
      r.seal.results.push_back(std::move(s));
    }
    if (tag == std::string_view::npos) break;
    const size_t close = rest.find('>', tag);
    if (close == std::string_view::npos) return Damaged("its results list is cut short");
    rest.remove_prefix(close + 1);
  }
  if (r.seal.results.empty()) return Damaged("its metadata names no results");
  // Recomputed from the entries just read, so a list that was altered, reordered or shortened
  // without its digest is reported as damaged.
  if (ResultsDigest(r.seal.results) != r.seal.resultsDigest)
    return Damaged("its digest is not the digest of the results it names");
  r.outcome = SealReading::Outcome::kFound;
  return r;
}

}  // namespace

// Keeps the order of the results, which ResultsDigest depends on, and takes each digest from the
// entry as it is passed in.
std::vector<SealedResult> SealOf(const std::vector<history::HistoryEntry>& results) {
  std::vector<SealedResult> out;
  out.reserve(results.size());
  for (const history::HistoryEntry& e : results)
    out.push_back({history::ResultKey(e), history::ResultDigest(e)});
  return out;
}

// The digested text is the fixed first line, then "key digest" and a line feed for each result in
// the given order. Changing a byte of this form would make ReadPacket report existing protocols as
// damaged.
std::string ResultsDigest(const std::vector<SealedResult>& results) {
  std::string text = "vantrel-protocol-results 1\n";
  for (const SealedResult& r : results) text += r.key + " " + r.digest + "\n";
  return history::Sha256Hex(text);
}

// "row-12" becomes "#12"; another key is cut to its first 8 characters, or kept whole when
// shorter.
std::string ShortKey(const std::string& key) {
  if (key.rfind("row-", 0) == 0) return "#" + key.substr(4);
  return key.substr(0, 8);
}

// The first 16 characters in groups of four: "0123456789abcdef..." becomes "0123 4567 89ab cdef".
// A shorter digest gives what it has, an empty one nothing.
std::string ShortDigest(const std::string& digest) {
  std::string out;
  for (size_t i = 0; i < 16 && i < digest.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += ' ';
    out += digest[i];
  }
  return out;
}

std::string SealXmp(const ProtocolSeal& seal, const std::string& title) {
  const std::string p(kPrefix);
  std::string x;
  x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
  x += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  // Without results the packet carries only title, creator and date. It does not declare our
  // namespace either, so ReadSeal passes over it instead of calling it damaged.
  const bool sealed = !seal.results.empty();
  x += "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
  if (sealed) x += " xmlns:" + p + "=\"" + std::string(kNamespace) + "\"";
  x += ">\n";
  x += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + MarkupEscaped(title) +
       "</rdf:li></rdf:Alt></dc:title>\n";
  x += "   <xmp:CreatorTool>Vantrel</xmp:CreatorTool>\n";
  x += "   <xmp:CreateDate>" + MarkupEscaped(seal.madeAt) + "</xmp:CreateDate>\n";
  if (!sealed) {
    x += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>";
    return x;
  }
  x += "   <" + p + ":ProtocolNumber>" + MarkupEscaped(seal.protocolNumber) + "</" + p +
       ":ProtocolNumber>\n";
  x += "   <" + p + ":MadeAt>" + MarkupEscaped(seal.madeAt) + "</" + p + ":MadeAt>\n";
  // The digest goes in unescaped, unlike the texts around it, so it has to be plain hexadecimal,
  // as ReadPacket demands.
  x += "   <" + p + ":ResultsDigest>" + seal.resultsDigest + "</" + p + ":ResultsDigest>\n";
  x += "   <" + p + ":Results><rdf:Seq>\n";
  // The reader splits each entry at its first space, so a key must not contain one.
  for (const SealedResult& r : seal.results)
    x += "    <rdf:li>" + MarkupEscaped(r.key) + " " + MarkupEscaped(r.digest) + "</rdf:li>\n";
  x += "   </rdf:Seq></" + p + ":Results>\n";
  x += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>";
  return x;
}

// The last packet declaring our namespace decides, even when it is damaged and an earlier one was
// readable. Packets without the namespace change nothing, and a packet with no end marker stops
// the search with what was found so far.
SealReading ReadSeal(std::string_view pdf) {
  if (pdf.size() > kMaxSealedPdf)
    return Damaged("the file is larger than " + std::to_string(kMaxSealedPdf >> 20) + " MiB");
  SealReading last;
  size_t at = pdf.find(kPacketBegin);
  while (at != std::string_view::npos) {
    const size_t end = pdf.find(kPacketEnd, at + kPacketBegin.size());
    if (end == std::string_view::npos) break;
    const std::string_view packet = pdf.substr(at, end - at);
    if (const auto prefix = OurPrefix(packet)) {
      if (packet.size() > kMaxXmpPacket)
        last = Damaged("its metadata packet is larger than " + std::to_string(kMaxXmpPacket >> 20) +
                       " MiB");
      else
        last = ReadPacket(packet, *prefix);
    }
    at = pdf.find(kPacketBegin, end + kPacketEnd.size());
  }
  return last;
}

std::string_view SealStateWord(SealState state) {
  switch (state) {
    case SealState::kUnchanged:
      return "unchanged";
    case SealState::kChanged:
      return "changed";
    case SealState::kAmended:
      return "amended";
    case SealState::kWithdrawn:
      return "withdrawn";
    case SealState::kMissing:
      return "missing";
  }
  return "missing";
}

namespace {

// The amendments of entry made after the protocol whose digest is sealed: the result is taken
// back to how it was recorded and its amendments applied one by one, oldest first; the last
// state whose digest is the sealed one is where the protocol stood. Nothing when no state is.
std::optional<std::vector<history::Amendment>> AmendedSince(const history::HistoryEntry& entry,
                                                            const std::string& sealed) {
  // Works on a copy, so the entry from the history stays as it is.
  history::HistoryEntry state = history::AsRecorded(entry);
  // Counts the amendments already in place at the latest match, so 0 means the result as first
  // recorded. With three amendments and a match after the first, it is 1 and the second and third
  // are returned. If a value is changed and changed back, the later match wins and that pair is
  // not listed.
  std::optional<size_t> applied;
  if (history::ResultDigest(state) == sealed) applied = 0;
  for (size_t i = 0; i < entry.amendments.size(); ++i) {
    const history::Amendment& a = entry.amendments[i];
    history::FieldOf(state, a.field) = a.to;
    if (history::ResultDigest(state) == sealed) applied = i + 1;
  }
  if (!applied) return std::nullopt;
  return std::vector<history::Amendment>(
      entry.amendments.begin() + static_cast<std::ptrdiff_t>(*applied), entry.amendments.end());
}

// One amendment reads: field: "old" → "new", when, who: why. An empty who is left out with its
// comma, and several amendments are joined by semicolons.
std::string AmendmentsText(const std::vector<history::Amendment>& amendments) {
  std::string text;
  for (const history::Amendment& a : amendments) {
    if (!text.empty()) text += "; ";
    text += std::string(history::AmendableFieldName(a.field)) + ": \"" + a.from + "\" \u2192 \"" +
            a.to + "\", " + a.when + (a.who.empty() ? "" : ", " + a.who) + ": " + a.why;
  }
  return text;
}

}  // namespace

// Gives one check for each sealed result, in the seal's order.
std::vector<SealCheck> VerifySeal(history::HistoryStore& store, const ProtocolSeal& seal) {
  std::vector<SealCheck> out;
  out.reserve(seal.results.size());
  for (const SealedResult& sealed : seal.results) {
    SealCheck check;
    check.sealed = sealed;
    const std::optional<history::HistoryEntry> entry = store.ResultOfKey(sealed.key);
    // Has three meanings below: no value when no state of the result matches the seal, an empty
    // list when it matches as it stands now, and otherwise the amendments made since. The replay
    // in AmendedSince runs only when the current digest differs.
    std::optional<std::vector<history::Amendment>> since;
    if (entry && history::ResultDigest(*entry) == sealed.digest)
      since.emplace();
    else if (entry)
      since = AmendedSince(*entry, sealed.digest);
    // The order of these cases matters. A missing entry must be ruled out before entry is read,
    // and a result matching no sealed state counts as changed even if it is also withdrawn.
    if (!entry) {
      check.state = SealState::kMissing;
    } else if (!since) {
      check.state = SealState::kChanged;
    } else if (entry->withdrawn()) {
      // Withdrawn says more than amended; the amendments since follow the withdrawal.
      check.state = SealState::kWithdrawn;
      // Reads "when, who: why", leaving out who or why when empty.
      check.detail = entry->withdrawnAt +
                     (entry->withdrawnBy.empty() ? "" : ", " + entry->withdrawnBy) +
                     (entry->withdrawnWhy.empty() ? "" : ": " + entry->withdrawnWhy);
      if (!since->empty()) check.detail += "; amended since: " + AmendmentsText(*since);
    } else if (!since->empty()) {
      check.state = SealState::kAmended;
      check.detail = AmendmentsText(*since);
    } else {
      check.state = SealState::kUnchanged;
    }
    out.push_back(std::move(check));
  }
  return out;
}

}  // namespace vantrel::report
