/*
 * Translates the fixed texts of the pages, with the English text itself as the key. Tr gives
 * English back unchanged and looks Russian up in the table, falling back to the English text when
 * there is no entry. A missing translation therefore shows up as an English phrase on a Russian
 * page, not as an error.
 */
#include "web/texts.h"

#include <array>
#include <utility>

namespace vantrel::web {
namespace {

// Keys are compared byte for byte, so case and punctuation count: "Results" and "results" are
// separate entries, and "not a date YYYY-MM-DD:" needs its colon. When an English text changes
// where it is used, its key must change too, or the translation is silently lost. Several keys may
// share one Russian text, as "Sample" and "Sample id" do, so the table cannot be read backwards.
constexpr std::pair<std::string_view, std::string_view> kRussian[] = {
    {"Vantrel fleet view", "Vantrel: все станции"},
    {"Overview", "Обзор"},
    {"Withdrawn", "Отозванные"},
    {"withdrawn", "отозван"},
    {"amended", "исправлен"},
    {"Changes", "Изменения"},
    {"left out", "не показывать"},
    {"shown too", "показывать тоже"},
    {"only they", "только они"},
    {"place", "место"},
    {"product", "продукт"},
    {"sample", "проба"},
    {"operator", "оператор"},
    {"note", "примечание"},
    {"Results", "Результаты"},
    {"Trend", "Тренд"},
    {"Instruments", "Приборы"},
    {"Sample", "Проба"},
    {"Log in", "Войти"},
    {"Log out", "Выйти"},
    {"Name", "Имя"},
    {"Password", "Пароль"},
    {"Wrong name or password.", "Неверное имя или пароль."},
    {"Too many failed logins. Try again in",
     "Слишком много неудачных попыток входа. Повторите через"},
    {"s", "с"},
    {"The form has expired; please log in again.", "Форма устарела; войдите снова."},
    {"Results in the last 7 days", "Результатов за 7 дней"},
    {"today", "сегодня"},
    {"Today", "Сегодня"},
    {"Last 7 days", "За 7 дней"},
    {"Place", "Место"},
    {"Product", "Продукт"},
    {"Latest result", "Последний результат"},
    {"Latest verdict", "Последний вывод"},
    {"Instrument", "Прибор"},
    {"Serial", "Номер"},
    {"Identification", "Идентификация"},
    {"Last result", "Последний результат"},
    {"Correction in force", "Действующая коррекция"},
    {"Latest results", "Последние результаты"},
    {"Time", "Время"},
    {"Mode", "Режим"},
    {"Value", "Значение"},
    {"Verdict", "Вывод"},
    {"Operator", "Оператор"},
    {"Note", "Примечание"},
    {"From", "С"},
    {"To", "По"},
    {"Text", "Текст"},
    {"any", "любой"},
    {"Show", "Показать"},
    {"Download CSV", "Скачать CSV"},
    {"Download JSON", "Скачать JSON"},
    {"Previous", "Назад"},
    {"Next", "Вперёд"},
    {"Page", "Страница"},
    {"of", "из"},
    {"results", "результатов"},
    {"No results.", "Нет результатов."},
    {"pass", "соответствует"},
    {"fail", "не соответствует"},
    {"borderline", "на границе"},
    {"not judged", "не оценено"},
    {"yes", "да"},
    {"no", "нет"},
    {"unknown", "неизвестно"},
    {"Program versions seen", "Версии программы"},
    {"Correction log", "Журнал коррекции"},
    {"Action", "Действие"},
    {"Before", "До"},
    {"After", "После"},
    {"Download the PDF protocol", "Скачать протокол (PDF)"},
    {"Statistics", "Статистика"},
    {"Quantity", "Величина"},
    {"Result", "Результат"},
    {"Limit", "Норма"},
    {"Standard", "Стандарт"},
    {"Remark", "Замечание"},
    {"Conclusion", "Заключение"},
    {"Sample id", "Проба"},
    {"No such sample.", "Нет такой пробы."},
    {"Draw", "Построить"},
    {"No values in this range.", "Нет значений за этот период."},
    {"limit", "норма"},
    {"Not found.", "Не найдено."},
    {"The history database cannot be read now; try again later.",
     "База истории сейчас недоступна; повторите позже."},
    {"Internal error; the server's log says more.",
     "Внутренняя ошибка; подробности в журнале сервера."},
    {"Live", "В реальном времени"},
    {"not a date YYYY-MM-DD:", "не дата ГГГГ-ММ-ДД:"},
    {"not a mode name or code:", "не название и не код режима:"},
    {"Too many results for one download; narrow the filter:",
     "Слишком много результатов для одной выгрузки; сузьте отбор:"},
    {"at most", "не более"},
    {"in the last 7 days", "за последние 7 дней"},
    {"Sample ids", "Пробы"},
};

}  // namespace

// The result is a view. A translation points into the constant table, but an English result is the
// caller's own view, so text passed in must live as long as the result is used.
std::string_view Tr(Language language, std::string_view english) {
  if (language != Language::kRussian) return english;
  // A linear search, where the first match wins; a key entered twice compiles, and its second
  // translation is never used.
  for (const auto& [en, ru] : kRussian)
    if (en == english) return ru;
  return english;
}

// Any value other than kRussian counts as English, the same rule as in Tr, so the code and the
// texts agree.
std::string_view LanguageCode(Language language) {
  return language == Language::kRussian ? "ru" : "en";
}

}  // namespace vantrel::web
