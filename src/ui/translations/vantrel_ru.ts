<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CoreTexts</name>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Внимание!</translation>
    </message>
    <message>
        <source>No answer from device</source>
        <translation>Прибор не отвечает</translation>
    </message>
    <message>
        <source>Reading...</source>
        <translation>Чтение...</translation>
    </message>
    <message>
        <source>Writing...</source>
        <translation>Запись...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Ошибка: %1</translation>
    </message>
    <message>
        <source>The workbook &lt;%1&gt; cannot be opened: %2. The list starts empty; the workbook is left as it is.</source>
        <translation>Не удаётся открыть книгу &lt;%1&gt;: %2. Список результатов пуст; книга оставлена без изменений.</translation>
    </message>
    <message>
        <source>The journal &lt;%1&gt; was not rewritten: %2. It holds what it held before.</source>
        <translation>Журнал &lt;%1&gt; не перезаписан: %2. В нём осталось прежнее содержимое.</translation>
    </message>
    <message>
        <source>The workbook &lt;%1&gt; was not rewritten: %2. It holds what it held before.</source>
        <translation>Книга &lt;%1&gt; не перезаписана: %2. В ней осталось прежнее содержимое.</translation>
    </message>
    <message>
        <source>File &lt;%1&gt; in use, close it ...</source>
        <translation>Файл &lt;%1&gt; занят другой программой, закройте его...</translation>
    </message>
    <message>
        <source>The result was not recorded: the journal &lt;%1&gt; cannot be opened (%2).</source>
        <translation>Результат не записан: не удаётся открыть журнал &lt;%1&gt; (%2).</translation>
    </message>
    <message>
        <source>The result is in the list only: not in the workbook &lt;%1&gt; (%2), not in the journal &lt;%3&gt; (%4).</source>
        <translation>Результат есть только в списке: он не записан ни в книгу &lt;%1&gt; (%2), ни в журнал &lt;%3&gt; (%4).</translation>
    </message>
    <message>
        <source>The result is in the list and in the journal &lt;%1&gt; but not in the workbook &lt;%2&gt;: %3.</source>
        <translation>Результат записан в список и в журнал &lt;%1&gt;, но не в книгу &lt;%2&gt;: %3.</translation>
    </message>
    <message>
        <source>The result is in the list and in the workbook &lt;%1&gt; but not in the journal &lt;%2&gt;: %3.</source>
        <translation>Результат записан в список и в книгу &lt;%1&gt;, но не в журнал &lt;%2&gt;: %3.</translation>
    </message>
    <message>
        <source>COM-port</source>
        <translation>COM-порт</translation>
    </message>
    <message>
        <source>ID program</source>
        <translation>Программа</translation>
    </message>
    <message>
        <source>ID device</source>
        <translation>Прибор</translation>
    </message>
    <message>
        <source>Program Ver.</source>
        <translation>Версия программы</translation>
    </message>
    <message>
        <source>Date/Ser.Num</source>
        <translation>Дата/зав. номер</translation>
    </message>
    <message>
        <source>Time/Date</source>
        <translation>Время/дата</translation>
    </message>
    <message>
        <source>Name/Load cnt</source>
        <translation>Имя/число загрузок</translation>
    </message>
    <message>
        <source>RON1</source>
        <translation>ИОЧ1</translation>
    </message>
    <message>
        <source>RON2</source>
        <translation>ИОЧ2</translation>
    </message>
    <message>
        <source>MON1</source>
        <translation>МОЧ1</translation>
    </message>
    <message>
        <source>MON2</source>
        <translation>МОЧ2</translation>
    </message>
    <message>
        <source>AKI</source>
        <translation>АДИ</translation>
    </message>
    <message>
        <source>ON+</source>
        <translation>ОЧ+</translation>
    </message>
    <message>
        <source>Cet.</source>
        <translation>ЦЧ</translation>
    </message>
    <message>
        <source>T° Freezing</source>
        <translation>Т заст., °C</translation>
    </message>
    <message>
        <source>CET Type</source>
        <translation>Вид ДТ</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>% Clarity</source>
        <translation>Прозрачн., %</translation>
    </message>
    <message>
        <source>Epsilon</source>
        <translation>ε</translation>
    </message>
    <message>
        <source>Temp</source>
        <translation>Темп.</translation>
    </message>
    <message>
        <source>ALK</source>
        <translation>ЩЧ</translation>
    </message>
    <message>
        <source>Oil Manufacturer</source>
        <translation>Изготовитель масла</translation>
    </message>
    <message>
        <source>tangent d. </source>
        <translation>tg δ </translation>
    </message>
    <message>
        <source>Voltage kv</source>
        <translation>Напряжение, кВ</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Место</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Продукт</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Режим</translation>
    </message>
    <message>
        <source>Cet</source>
        <translation>ЦЧ</translation>
    </message>
    <message>
        <source>T_Freez</source>
        <translation>Т_заст</translation>
    </message>
    <message>
        <source>%/Pur</source>
        <translation>%/Чист</translation>
    </message>
    <message>
        <source>Eps</source>
        <translation>ε</translation>
    </message>
    <message>
        <source>Sens</source>
        <translation>Датч.</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ОЧ</translation>
    </message>
    <message>
        <source>Typ/AKI</source>
        <translation>Тип/АДИ</translation>
    </message>
    <message>
        <source>Alk/Pol</source>
        <translation>ЩЧ/Пол</translation>
    </message>
    <message>
        <source>Tga</source>
        <translation>tg δ</translation>
    </message>
    <message>
        <source>VBr</source>
        <translation>Uпр</translation>
    </message>
    <message>
        <source>Place of sampling</source>
        <translation>Место отбора пробы</translation>
    </message>
    <message>
        <source>Product of the sample</source>
        <translation>Продукт (наименование пробы)</translation>
    </message>
    <message>
        <source>Time of the result</source>
        <translation>Время получения результата</translation>
    </message>
    <message>
        <source>Measuring mode</source>
        <translation>Режим измерения</translation>
    </message>
    <message>
        <source>Research octane number</source>
        <translation>Октановое число по исследовательскому методу</translation>
    </message>
    <message>
        <source>Research octane number, second model</source>
        <translation>Октановое число по исследовательскому методу, вторая модель</translation>
    </message>
    <message>
        <source>Motor octane number</source>
        <translation>Октановое число по моторному методу</translation>
    </message>
    <message>
        <source>Motor octane number, second model</source>
        <translation>Октановое число по моторному методу, вторая модель</translation>
    </message>
    <message>
        <source>Sample temperature, °C</source>
        <translation>Температура пробы, °C</translation>
    </message>
    <message>
        <source>Cetane number</source>
        <translation>Цетановое число</translation>
    </message>
    <message>
        <source>Freezing temperature, °C</source>
        <translation>Температура застывания, °C</translation>
    </message>
    <message>
        <source>Additive or kerosene content, %, or clarity</source>
        <translation>Содержание присадки или керосина, %, или прозрачность</translation>
    </message>
    <message>
        <source>Dielectric permittivity</source>
        <translation>Диэлектрическая проницаемость</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Датчик</translation>
    </message>
    <message>
        <source>Coefficient K or water cut Kw</source>
        <translation>Коэффициент K или содержание воды Kw</translation>
    </message>
    <message>
        <source>Selected oil manufacturer</source>
        <translation>Выбранный изготовитель масла</translation>
    </message>
    <message>
        <source>Octane number increment</source>
        <translation>Прирост октанового числа</translation>
    </message>
    <message>
        <source>P or breakdown time</source>
        <translation>P или время пробоя</translation>
    </message>
    <message>
        <source>Type of diesel fuel, or the mean of research and motor octane numbers (AKI)</source>
        <translation>Вид дизельного топлива (летнее, зимнее, арктическое) или антидетонационный индекс — среднее октановых чисел по исследовательскому и моторному методам</translation>
    </message>
    <message>
        <source>Base number or polarity of the oil</source>
        <translation>Щелочное число или полярность масла</translation>
    </message>
    <message>
        <source>Dielectric loss tangent</source>
        <translation>Тангенс угла диэлектрических потерь</translation>
    </message>
    <message>
        <source>Breakdown voltage, kV</source>
        <translation>Пробивное напряжение, кВ</translation>
    </message>
    <message>
        <source>OK; warning: %1</source>
        <translation>Готово; предупреждение: %1</translation>
    </message>
    <message>
        <source>Cancelled: nothing was written</source>
        <translation>Отменено: ничего не записано</translation>
    </message>
    <message>
        <source>New tables 
%1
 will write into device%2</source>
        <translation>Таблицы из файла
%1
будут записаны в прибор%2</translation>
    </message>
    <message>
        <source>The result was not recorded: %1.</source>
        <translation>Результат не записан: %1.</translation>
    </message>
    <message>
        <source>The result is deleted from the list only: %1. The files hold what they held before.</source>
        <translation>Результат удалён только из списка: %1. Файлы остались прежними.</translation>
    </message>
    <message>
        <source>The first correction value is not a number. Type a decimal number such as 72.9 or 72,9; nothing was changed.</source>
        <translation>Первое значение коррекции — не число. Введите десятичное число, например 72.9 или 72,9; ничего не изменено.</translation>
    </message>
    <message>
        <source>The second correction value is not a number. Type a decimal number such as 72.9 or 72,9; nothing was changed.</source>
        <translation>Второе значение коррекции — не число. Введите десятичное число, например 72.9 или 72,9; ничего не изменено.</translation>
    </message>
    <message>
        <source>Nothing recorded: no result has come from the instrument yet.</source>
        <translation>Ничего не записано: от прибора ещё не пришло ни одного результата.</translation>
    </message>
    <message>
        <source>Nothing recorded: the last result was measured in another mode. Wait for a result of the selected mode.</source>
        <translation>Ничего не записано: последний результат получен в другом режиме. Дождитесь результата выбранного режима.</translation>
    </message>
    <message>
        <source>Nothing recorded: the last result came before the instrument was lost. Wait for a new result.</source>
        <translation>Ничего не записано: последний результат получен до потери связи с прибором. Дождитесь нового результата.</translation>
    </message>
    <message>
        <source>This result has been recorded already. Record it once more?</source>
        <translation>Этот результат уже записан. Записать его ещё раз?</translation>
    </message>
    <message>
        <source>permission denied — add your user to the group dialout and log in again</source>
        <translation type="vanished">нет доступа — добавьте пользователя в группу dialout и войдите в систему заново</translation>
    </message>
    <message>
        <source>busy — another program uses it</source>
        <translation type="vanished">занят — его использует другая программа</translation>
    </message>
    <message>
        <source>not present</source>
        <translation type="vanished">отсутствует</translation>
    </message>
    <message>
        <source>not a serial device</source>
        <translation type="vanished">не последовательный порт</translation>
    </message>
    <message>
        <source>The result is not deleted: %1.</source>
        <translation>Результат не удалён: %1.</translation>
    </message>
    <message>
        <source>%1: permission denied — add your user to the group dialout and log in again</source>
        <translation>%1: нет доступа — добавьте пользователя в группу dialout и войдите в систему заново</translation>
    </message>
    <message>
        <source>%1: busy — another program uses it</source>
        <translation type="vanished">%1: занят — его использует другая программа</translation>
    </message>
    <message>
        <source>%1: not present</source>
        <translation>%1: отсутствует</translation>
    </message>
    <message>
        <source>%1: not a serial device</source>
        <translation>%1: не последовательный порт</translation>
    </message>
    <message>
        <source>%1: no answer</source>
        <translation>%1: нет ответа</translation>
    </message>
    <message>
        <source>%1 within %2 of %3</source>
        <translation>%1 в пределах %2 от %3</translation>
    </message>
    <message>
        <source>no product given</source>
        <translation>продукт не указан</translation>
    </message>
    <message>
        <source>no specification for &quot;%1&quot;</source>
        <translation>нет норм для «%1»</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no limits</source>
        <translation>у «%1» нет норм</translation>
    </message>
    <message>
        <source>the mode measures none of %1</source>
        <translation>режим не измеряет ни одной из величин %1</translation>
    </message>
    <message>
        <source>S (summer) </source>
        <translation>Л (летнее) </translation>
    </message>
    <message>
        <source>W (winter) </source>
        <translation>З (зимнее) </translation>
    </message>
    <message>
        <source>A (arctic) </source>
        <translation>А (арктическое) </translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Отменено</translation>
    </message>
    <message>
        <source>%1: in use by another program</source>
        <translation>%1: занят другой программой</translation>
    </message>
</context>
<context>
    <name>RememberedState</name>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Язык</translation>
    </message>
    <message>
        <source>As the desktop</source>
        <translation>Как на рабочем столе</translation>
    </message>
</context>
<context>
    <name>ToolTips</name>
    <message>
        <source>Correct the instrument&apos;s readings against reference values; live measuring stops while it is on</source>
        <translation>Коррекция показаний прибора по эталонным значениям; на время коррекции текущие измерения приостанавливаются</translation>
    </message>
    <message>
        <source>Write the corrected values into the instrument</source>
        <translation>Записать исправленные значения в прибор</translation>
    </message>
    <message>
        <source>Remove the correction of this mode from the instrument</source>
        <translation>Удалить из прибора коррекцию этого режима</translation>
    </message>
    <message>
        <source>Place of sampling, at most 15 characters</source>
        <translation>Место отбора пробы, не более 15 знаков</translation>
    </message>
    <message>
        <source>Product of the sample, at most 15 characters</source>
        <translation>Продукт (наименование пробы), не более 15 знаков</translation>
    </message>
    <message>
        <source>Record the shown result with place and product in the results list, the day&apos;s workbook and the day&apos;s journal</source>
        <translation>Записать показанный результат с местом отбора и продуктом в список результатов, в книгу и в журнал за сутки</translation>
    </message>
    <message>
        <source>Delete the selected row from the results list and the day&apos;s workbook</source>
        <translation>Удалить выделенную строку из списка результатов и из книги за сутки</translation>
    </message>
    <message>
        <source>Read the results stored in the instrument into the results list and the day&apos;s workbook</source>
        <translation>Считать результаты из памяти прибора в список результатов и в книгу за сутки</translation>
    </message>
    <message>
        <source>Read the information strings of the instrument&apos;s program</source>
        <translation>Прочитать информационные строки программы прибора</translation>
    </message>
    <message>
        <source>Read the information strings of the instrument&apos;s boot loader (the instrument switches to it and back)</source>
        <translation>Прочитать информационные строки загрузчика прибора (прибор переключается на загрузчик и обратно)</translation>
    </message>
    <message>
        <source>Not available in this program</source>
        <translation>В этой программе недоступно</translation>
    </message>
    <message>
        <source>Choose the table file to write into the instrument</source>
        <translation>Выбрать файл таблиц для записи в прибор</translation>
    </message>
    <message>
        <source>Save every table of the instrument into the table backup file</source>
        <translation>Сохранить все таблицы прибора в файл резервной копии</translation>
    </message>
    <message>
        <source>Write the chosen table file into the instrument, after a question; it replaces the instrument&apos;s calibration</source>
        <translation>Записать выбранный файл таблиц в прибор (после подтверждения); он заменяет градуировку прибора</translation>
    </message>
    <message>
        <source>Read the instrument&apos;s clock</source>
        <translation>Прочитать время по часам прибора</translation>
    </message>
    <message>
        <source>Set the instrument&apos;s clock to this computer&apos;s time</source>
        <translation>Установить на часах прибора время этого компьютера</translation>
    </message>
    <message>
        <source>Open the user manual (F1)</source>
        <translation>Открыть руководство пользователя (F1)</translation>
    </message>
    <message>
        <source>Open this site in the web browser</source>
        <translation>Открыть этот сайт в браузере</translation>
    </message>
</context>
<context>
    <name>UserSettings</name>
    <message>
        <source>The settings file %1 could not be read. It was kept as %2 and the default settings are used.</source>
        <translation>Не удалось прочитать файл настроек %1. Он сохранён под именем %2, используются настройки по умолчанию.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be read and was replaced by the default settings.</source>
        <translation>Не удалось прочитать файл настроек %1; он заменён настройками по умолчанию.</translation>
    </message>
</context>
<context>
    <name>vantrel::CAboutDlg</name>
    <message>
        <source>Build %1</source>
        <translation>Сборка %1</translation>
    </message>
    <message>
        <source>About Vantrel</source>
        <translation>О программе Vantrel</translation>
    </message>
    <message>
        <source>Vantrel Version 1.1</source>
        <translation type="vanished">Vantrel, версия 1.1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Vantrel Version %1</source>
        <translation>Vantrel, версия %1</translation>
    </message>
</context>
<context>
    <name>vantrel::CDlg1</name>
    <message>
        <source>Tbl (*.hex);;All files (*)</source>
        <translation>Таблицы (*.hex);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Comport parameters</source>
        <translation>Параметры порта</translation>
    </message>
    <message>
        <source>Firmware parameters</source>
        <translation>Параметры микропрограммы</translation>
    </message>
    <message>
        <source>Prg.Info</source>
        <translation>Программа</translation>
    </message>
    <message>
        <source>Boot Info</source>
        <translation>Загрузчик</translation>
    </message>
    <message>
        <source>Update microcode</source>
        <translation>Обновление микропрограммы</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>&amp;Обзор</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>О&amp;бновить</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Update tables</source>
        <translation>Таблицы прибора</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>Об&amp;зор</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Считать</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Записать</translation>
    </message>
    <message>
        <source>Tbl *.hex</source>
        <translation>Файл *.hex</translation>
    </message>
    <message>
        <source>Upload table from device</source>
        <translation>Считать таблицы из прибора</translation>
    </message>
    <message>
        <source>Download table into device</source>
        <translation>Записать таблицы в прибор</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Get Time</source>
        <translation>Прочитать</translation>
    </message>
    <message>
        <source>Sinchro</source>
        <translation>Синхронизировать</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Автоматически</translation>
    </message>
    <message>
        <source>Automatic finds the instrument among the USB serial ports; or type or pick the device path of its port.</source>
        <translation>«Автоматически» — поиск прибора среди последовательных портов USB; или введите либо выберите путь к устройству его порта.</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Порт:</translation>
    </message>
    <message>
        <source>Reading the program information...</source>
        <translation>Чтение сведений о программе...</translation>
    </message>
    <message>
        <source>Reading the boot loader information...</source>
        <translation>Чтение сведений о загрузчике...</translation>
    </message>
    <message>
        <source>Reading the clock...</source>
        <translation>Чтение часов...</translation>
    </message>
    <message>
        <source>Setting the clock...</source>
        <translation>Установка часов...</translation>
    </message>
    <message>
        <source>Saving the instrument&apos;s tables...</source>
        <translation>Сохранение таблиц прибора...</translation>
    </message>
    <message>
        <source>Tables saved to %1</source>
        <translation>Таблицы сохранены в %1</translation>
    </message>
    <message>
        <source>Cancelled: %1 is as it was before.</source>
        <translation>Отменено: файл %1 не изменён.</translation>
    </message>
    <message>
        <source>Not saved: %1 is as it was before.</source>
        <translation>Не сохранено: файл %1 не изменён.</translation>
    </message>
    <message>
        <source>Writing the tables into the instrument...</source>
        <translation>Запись таблиц в прибор...</translation>
    </message>
    <message>
        <source>Data folder</source>
        <translation>Папка данных</translation>
    </message>
    <message>
        <source>Restore the backup made before the last download</source>
        <translation>Восстановить копию, сделанную перед последней записью</translation>
    </message>
    <message>
        <source>Protocols and products</source>
        <translation>Протоколы и продукты</translation>
    </message>
    <message>
        <source>Edit products...</source>
        <translation>Правка продуктов...</translation>
    </message>
    <message>
        <source>Open the product catalogue in the desktop&apos;s editor</source>
        <translation>Открыть справочник продуктов в текстовом редакторе</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Перечитать</translation>
    </message>
    <message>
        <source>Read the product catalogue again after editing it</source>
        <translation>Перечитать справочник продуктов после правки</translation>
    </message>
    <message>
        <source>Organisation</source>
        <translation>Организация</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Адрес</translation>
    </message>
    <message>
        <source>Products</source>
        <translation>Продукты</translation>
    </message>
    <message>
        <source>No editor opened %1: open it with a text editor, then press Reload.</source>
        <translation>Не удалось открыть %1 в редакторе: откройте файл в текстовом редакторе, затем нажмите «Перечитать».</translation>
    </message>
    <message>
        <source>Writes %1 back into the instrument</source>
        <translation>Записывает %1 обратно в прибор</translation>
    </message>
    <message>
        <source>No backup has been made before a download yet.</source>
        <translation>Перед записью таблиц копия ещё не делалась.</translation>
    </message>
    <message>
        <source>Tables saved to %1; the previous backup was kept as %2</source>
        <translation>Таблицы сохранены в %1; предыдущая копия сохранена как %2</translation>
    </message>
    <message>
        <source>Restoring the backup made before the last download...</source>
        <translation>Восстановление копии, сделанной перед последней записью...</translation>
    </message>
    <message>
        <source>The instrument&apos;s tables before this download were saved to %1</source>
        <translation>Таблицы прибора до этой записи сохранены в %1</translation>
    </message>
    <message>
        <source>Waiting for your answer</source>
        <translation>Ожидается ваш ответ</translation>
    </message>
</context>
<context>
    <name>vantrel::CDlg2</name>
    <message>
        <source>First value -0.1</source>
        <translation>Первое значение −0,1</translation>
    </message>
    <message>
        <source>First value +0.1</source>
        <translation>Первое значение +0,1</translation>
    </message>
    <message>
        <source>Second value -0.1</source>
        <translation>Второе значение −0,1</translation>
    </message>
    <message>
        <source>Second value +0.1</source>
        <translation>Второе значение +0,1</translation>
    </message>
    <message>
        <source>Both values -x/500</source>
        <translation>Оба значения −x/500</translation>
    </message>
    <message>
        <source>Both values +x/500</source>
        <translation>Оба значения +x/500</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Режим</translation>
    </message>
    <message>
        <source>Measuring data</source>
        <translation>Результаты измерения</translation>
    </message>
    <message>
        <source>T°C</source>
        <translation>T, °C</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>Управление</translation>
    </message>
    <message>
        <source>CORRECTION</source>
        <translation>КОРРЕКЦИЯ</translation>
    </message>
    <message>
        <source>Input parameters</source>
        <translation>Эталонные значения</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Установить</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>Save Measuring data</source>
        <translation>Сохранение результатов</translation>
    </message>
    <message>
        <source>Add and Save</source>
        <translation>Добавить и сохранить</translation>
    </message>
    <message>
        <source>Delete Item</source>
        <translation>Удалить запись</translation>
    </message>
    <message>
        <source>Items from dev.</source>
        <translation>Из прибора</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Место</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Продукт</translation>
    </message>
    <message>
        <source>Files: &lt;a href=&quot;%1&quot;&gt;%2&lt;/a&gt;</source>
        <translation>Файлы: &lt;a href=&quot;%1&quot;&gt;%2&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Open the folder of the day&apos;s workbook and journal</source>
        <translation>Открыть папку с книгой и журналом за сутки</translation>
    </message>
    <message>
        <source>Reading the instrument&apos;s modes...</source>
        <translation>Чтение режимов прибора...</translation>
    </message>
    <message>
        <source>Setting the mode...</source>
        <translation>Установка режима...</translation>
    </message>
    <message>
        <source>Result of %1; the instrument that sent it is not connected now.</source>
        <translation>Результат от %1; прибор, который его передал, сейчас не подключён.</translation>
    </message>
    <message>
        <source>Reading the correction...</source>
        <translation>Чтение коррекции...</translation>
    </message>
    <message>
        <source>Leaving correction...</source>
        <translation>Выход из коррекции...</translation>
    </message>
    <message>
        <source>Writing the correction...</source>
        <translation>Запись коррекции...</translation>
    </message>
    <message>
        <source>Correction written: row %1 of table %2.</source>
        <translation>Коррекция записана: строка %1 таблицы %2.</translation>
    </message>
    <message>
        <source>Correction NOT written: the instrument did not answer.</source>
        <translation>Коррекция НЕ записана: прибор не ответил.</translation>
    </message>
    <message>
        <source>Correction NOT written: the instrument refused it.</source>
        <translation>Коррекция НЕ записана: прибор отказал в записи.</translation>
    </message>
    <message>
        <source>Resetting the correction...</source>
        <translation>Сброс коррекции...</translation>
    </message>
    <message>
        <source>Correction reset: row %1 of table %2 holds zeros.</source>
        <translation>Коррекция сброшена: в строке %1 таблицы %2 нули.</translation>
    </message>
    <message>
        <source>Correction NOT reset: the instrument did not answer.</source>
        <translation>Коррекция НЕ сброшена: прибор не ответил.</translation>
    </message>
    <message>
        <source>Correction NOT reset: the instrument refused it.</source>
        <translation>Коррекция НЕ сброшена: прибор отказал в записи.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Внимание!</translation>
    </message>
    <message>
        <source>Recording the result...</source>
        <translation>Запись результата...</translation>
    </message>
    <message>
        <source>Reading the results kept in the instrument...</source>
        <translation>Чтение результатов из памяти прибора...</translation>
    </message>
    <message>
        <source>Items from dev.: %1 of the instrument&apos;s rows did not answer and are not in the list.</source>
        <translation>Из прибора: %1 строк(и) памяти прибора не ответили и не попали в список.</translation>
    </message>
    <message>
        <source>Nothing written: the correction needs a result of the selected mode from the connected instrument.</source>
        <translation>Ничего не записано: для коррекции нужен результат выбранного режима от подключённого прибора.</translation>
    </message>
    <message>
        <source>Items from dev. cancelled: nothing was added.</source>
        <translation>Чтение из прибора отменено: ничего не добавлено.</translation>
    </message>
    <message>
        <source>Results with one sample id form a sample in the history: its statistics and protocol of analysis</source>
        <translation>Результаты с одним номером пробы составляют пробу в архиве: по ним считается статистика и составляется протокол испытаний</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Новая</translation>
    </message>
    <message>
        <source>Suggest the day&apos;s next sample id</source>
        <translation>Предложить следующий номер пробы за день</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Проба</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Примечание</translation>
    </message>
    <message>
        <source>the product catalogue cannot be read: %1</source>
        <translation>справочник продуктов не читается: %1</translation>
    </message>
    <message>
        <source>Result of %1</source>
        <translation>Результат от %1</translation>
    </message>
    <message>
        <source>Correction mode needs a connected instrument.</source>
        <translation>Для режима коррекции нужен подключённый прибор.</translation>
    </message>
    <message>
        <source>Correction mode not entered: the instrument did not send the correction of the selected mode.</source>
        <translation>Режим коррекции не включён: прибор не передал коррекцию выбранного режима.</translation>
    </message>
    <message>
        <source>Recorded at %1 in %2</source>
        <translation>Записано в %1 в %2</translation>
    </message>
    <message>
        <source>Recorded at %1 in the list only; %2 was not written</source>
        <translation>Записано в %1 только в список; %2 не записан</translation>
    </message>
    <message>
        <source>Reading the day&apos;s results...</source>
        <translation>Чтение результатов за сутки...</translation>
    </message>
    <message>
        <source>Deleting the result...</source>
        <translation>Удаление результата...</translation>
    </message>
    <message>
        <source>Writing the workbook...</source>
        <translation>Запись книги...</translation>
    </message>
    <message>
        <source>Result of %1; the instrument does not answer now.</source>
        <translation>Результат от %1; прибор сейчас не отвечает.</translation>
    </message>
    <message>
        <source>Delete the result of %1 (%2, %3) from the day&apos;s files? The history keeps it as withdrawn.</source>
        <translation>Удалить результат %1 (%2, %3) из файлов дня? В истории он останется как отозванный.</translation>
    </message>
    <message>
        <source>Deleted the result of %1</source>
        <translation>Результат %1 удалён</translation>
    </message>
    <message>
        <source>The sample %1 already has results of %2; this result is of %3. One sample is one product.

Record this result under the new sample id %4? Cancel records nothing.</source>
        <translation>В пробе %1 уже есть результаты %2, а этот результат — %3. Одна проба — один продукт.

Записать этот результат под новым номером пробы %4? «Отмена» ничего не записывает.</translation>
    </message>
    <message>
        <source>Not recorded: the sample %1 is of another product</source>
        <translation>Не записано: проба %1 — другого продукта</translation>
    </message>
    <message>
        <source>The results read are in the list only: the workbook was not written, and the history does not record them</source>
        <translation>Прочитанные результаты есть только в списке: рабочая книга не записана, и история их не записывает</translation>
    </message>
    <message>
        <source>Undo: the result of %1 is not put back into the day&apos;s files (they are another day&apos;s now)</source>
        <translation>Отмена: результат %1 не возвращён в файлы дня (это уже файлы другого дня)</translation>
    </message>
    <message>
        <source>Putting the result back...</source>
        <translation>Возврат результата...</translation>
    </message>
    <message>
        <source>Undone: the result of %1 is back in the day&apos;s files</source>
        <translation>Отменено: результат %1 снова в файлах дня</translation>
    </message>
    <message>
        <source>Undo: the result of %1 is not put back into the day&apos;s files</source>
        <translation>Отмена: результат %1 не возвращён в файлы дня</translation>
    </message>
</context>
<context>
    <name>vantrel::CDlg_Help_</name>
    <message>
        <source>Express-analysis laboratory of oil products quality</source>
        <translation>Лаборатория экспресс-анализа качества нефтепродуктов</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
</context>
<context>
    <name>vantrel::CVantrelDlg</name>
    <message>
        <source>&amp;About Vantrel...</source>
        <translation>&amp;О программе Vantrel...</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Окно</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Закрыть</translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation>Измерение</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>Instrument connected</source>
        <translation>Прибор подключён</translation>
    </message>
    <message>
        <source>No instrument connected</source>
        <translation>Прибор не подключён</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Correction mode</source>
        <translation>Режим коррекции</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Подключено к %1</translation>
    </message>
    <message>
        <source>Searching for the instrument...</source>
        <translation>Поиск прибора...</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Внимание!</translation>
    </message>
    <message>
        <source>The tables are being written into the instrument and that cannot be stopped. Close the window when it has ended?</source>
        <translation>Идёт запись таблиц в прибор, её нельзя прервать. Закрыть окно, когда запись закончится?</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Архив</translation>
    </message>
    <message>
        <source>Read-only: %1; results are not recorded in this window.</source>
        <translation>Только чтение: %1; в этом окне результаты не записываются.</translation>
    </message>
    <message>
        <source>Connected to %1 — %2</source>
        <translation>Подключено к %1 — %2</translation>
    </message>
    <message numerus="yes">
        <source>%n product(s) read.</source>
        <translation>
            <numerusform>Прочитан %n продукт.</numerusform>
            <numerusform>Прочитано %n продукта.</numerusform>
            <numerusform>Прочитано %n продуктов.</numerusform>
        </translation>
    </message>
    <message>
        <source>The catalogue cannot be read: %1. Results are not judged until it is mended.</source>
        <translation>Справочник не читается: %1. Результаты не оцениваются, пока файл не исправлен.</translation>
    </message>
    <message>
        <source>Not searching for the instrument: read-only window</source>
        <translation>Прибор не ищется: окно только для просмотра</translation>
    </message>
    <message>
        <source>The sample, note, place or product typed on the measuring page is not recorded with any result. Close the window anyway?</source>
        <translation>Введённые на странице измерений проба, примечание, место или продукт не записаны ни с одним результатом. Всё равно закрыть окно?</translation>
    </message>
    <message>
        <source>No answer from the instrument</source>
        <translation>Прибор не отвечает</translation>
    </message>
    <message>
        <source>The instrument does not answer</source>
        <translation>Прибор не отвечает</translation>
    </message>
    <message>
        <source>%1 d</source>
        <translation>%1 д</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 ч</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 мин</translation>
    </message>
    <message>
        <source>The instrument's clock is %1 ahead of the PC's.</source>
        <translation>Часы прибора спешат на %1 относительно компьютера.</translation>
    </message>
    <message>
        <source>The instrument's clock is %1 behind the PC's.</source>
        <translation>Часы прибора отстают на %1 от компьютера.</translation>
    </message>
    <message>
        <source>Set clock</source>
        <translation>Установить часы</translation>
    </message>
    <message>
        <source>Setting the instrument's clock...</source>
        <translation>Установка часов прибора...</translation>
    </message>
    <message>
        <source>The instrument's clock is set to the PC's time.</source>
        <translation>Часы прибора установлены по времени компьютера.</translation>
    </message>
    <message>
        <source>the instrument did not take the time</source>
        <translation>прибор не принял время</translation>
    </message>
    <message>
        <source>The clock was not set: %1.</source>
        <translation>Часы не установлены: %1.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
</context>
<context>
    <name>vantrel::DataFolderChoice</name>
    <message>
        <source>Change...</source>
        <translation>Изменить...</translation>
    </message>
    <message>
        <source>Choose the folder for the day&apos;s files, the lists and the table backup. The window keeps the folder it started with; the new one is used from the next start.</source>
        <translation>Выбор папки для файлов за сутки, списков и резервной копии таблиц. Окно работает с папкой, с которой оно запущено; новая папка используется со следующего запуска.</translation>
    </message>
    <message>
        <source>Data folder</source>
        <translation>Папка данных</translation>
    </message>
    <message>
        <source>%1 cannot be the data folder: it is not a folder this program may write into. Nothing was changed.</source>
        <translation>%1 не может быть папкой данных: это не папка, в которую программе разрешено записывать. Ничего не изменено.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be written; the choice holds only until the program ends.</source>
        <translation>Не удалось записать файл настроек %1; выбор действует только до завершения программы.</translation>
    </message>
    <message>
        <source>This run uses the folder given on the command line.</source>
        <translation>В этом запуске используется папка, заданная в командной строке.</translation>
    </message>
    <message>
        <source>From the next start: %1 (this window keeps its folder until it closes).</source>
        <translation>Со следующего запуска: %1 (это окно работает с прежней папкой, пока его не закроют).</translation>
    </message>
</context>
<context>
    <name>vantrel::DatabaseChoice</name>
    <message>
        <source>SQLite file %1</source>
        <translation>Файл SQLite %1</translation>
    </message>
    <message>
        <source>History database</source>
        <translation>База данных истории</translation>
    </message>
    <message>
        <source>Default: %1</source>
        <translation>По умолчанию: %1</translation>
    </message>
    <message>
        <source>Empty: the default SQLite file. Or the path of an SQLite file, or a PostgreSQL server: postgresql://user@host/database or postgresql:host=... dbname=... user=...
A password is never stored here: put it in libpq&apos;s password file ~/.pgpass (or the file PGPASSFILE names).
The environment variable VANTREL_DB, when set, wins over this field. Used from the next start.</source>
        <translation>Пусто — файл SQLite по умолчанию. Либо путь к файлу SQLite, либо сервер PostgreSQL: postgresql://пользователь@сервер/база или postgresql:host=... dbname=... user=...
Пароль здесь никогда не хранится: укажите его в файле паролей libpq ~/.pgpass (или в файле, который задаёт переменная PGPASSFILE).
Переменная окружения VANTREL_DB, если она задана, важнее этого поля. Применяется со следующего запуска.</translation>
    </message>
    <message>
        <source>In use: %1</source>
        <translation>Используется: %1</translation>
    </message>
    <message>
        <source>VANTREL_DB is set: it wins over this field.</source>
        <translation>Задана переменная VANTREL_DB: она важнее этого поля.</translation>
    </message>
    <message>
        <source>Connection:</source>
        <translation>Подключение:</translation>
    </message>
    <message>
        <source>The password was left out: put it in libpq&apos;s password file ~/.pgpass (or the file PGPASSFILE names).</source>
        <translation>Пароль не сохранён: укажите его в файле паролей libpq ~/.pgpass (или в файле, который задаёт переменная PGPASSFILE).</translation>
    </message>
    <message>
        <source>From the next start: %1</source>
        <translation>Со следующего запуска: %1</translation>
    </message>
    <message>
        <source>From the next start without VANTREL_DB: %1</source>
        <translation>Со следующего запуска без VANTREL_DB: %1</translation>
    </message>
    <message>
        <source>The settings file %1 could not be written; the choice holds only until the program ends.</source>
        <translation>Не удалось записать файл настроек %1; выбор действует только до завершения программы.</translation>
    </message>
</context>
<context>
    <name>vantrel::HelpWindow</name>
    <message>
        <source>Vantrel user manual</source>
        <translation>Руководство пользователя Vantrel</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Назад</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Вперёд</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Содержание</translation>
    </message>
    <message>
        <source>Back to the previous place in the manual</source>
        <translation>Вернуться к предыдущему месту руководства</translation>
    </message>
    <message>
        <source>Forward again</source>
        <translation>Снова вперёд</translation>
    </message>
    <message>
        <source>The start of the manual with its contents</source>
        <translation>Начало руководства с содержанием</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>manual_en.html</source>
        <extracomment>The manual&apos;s file in the program&apos;s resources: manual_en.html or manual_ru.html.</extracomment>
        <translation>manual_ru.html</translation>
    </message>
</context>
<context>
    <name>vantrel::HistoryPage</name>
    <message>
        <source>any place</source>
        <translation>любое место</translation>
    </message>
    <message>
        <source>any product</source>
        <translation>любой продукт</translation>
    </message>
    <message>
        <source>any instrument</source>
        <translation>любой прибор</translation>
    </message>
    <message>
        <source>text in place, product, sample, operator, note</source>
        <translation>текст в месте, продукте, пробе, операторе, примечании</translation>
    </message>
    <message>
        <source>any mode</source>
        <translation>любой режим</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>Выгрузить в CSV...</translation>
    </message>
    <message>
        <source>Import folder...</source>
        <translation>Загрузить папку...</translation>
    </message>
    <message>
        <source>From</source>
        <translation>С</translation>
    </message>
    <message>
        <source>To</source>
        <translation>По</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Место</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Продукт</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Режим</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Прибор</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Место</translation>
    </message>
    <message>
        <source>Chart of</source>
        <translation>График</translation>
    </message>
    <message>
        <source>History: %1</source>
        <translation>Архив: %1</translation>
    </message>
    <message>
        <source>Send now</source>
        <translation>Отправить сейчас</translation>
    </message>
    <message>
        <source>Record the results waiting for this database in it</source>
        <translation>Записать в эту базу ожидающие её результаты</translation>
    </message>
    <message>
        <source>History: recorded in %1</source>
        <translation>Архив: записано в %1</translation>
    </message>
    <message>
        <source>%1 results waiting for %2</source>
        <translation>Результатов, ожидающих %2: %1</translation>
    </message>
    <message>
        <source>History: not recorded in %1: %2</source>
        <translation>Архив: не записано в %1: %2</translation>
    </message>
    <message>
        <source>%1 results sent; %2 still waiting</source>
        <translation>Отправлено результатов: %1; ещё ожидают: %2</translation>
    </message>
    <message>
        <source>%1 results sent to %2</source>
        <translation>Отправлено в %2 результатов: %1</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>да</translation>
    </message>
    <message>
        <source>no</source>
        <translation>нет</translation>
    </message>
    <message numerus="yes">
        <source>%n result(s)</source>
        <translation>
            <numerusform>%n результат</numerusform>
            <numerusform>%n результата</numerusform>
            <numerusform>%n результатов</numerusform>
        </translation>
    </message>
    <message>
        <source>No values to chart</source>
        <translation>Нет значений для графика</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Выгрузка в CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Файлы CSV (*.csv)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>%1 results written to %2</source>
        <translation>Результатов записано в %2: %1</translation>
    </message>
    <message>
        <source>Import daily files</source>
        <translation>Загрузка суточных файлов</translation>
    </message>
    <message>
        <source>Importing %1 ...</source>
        <translation>Загрузка %1 ...</translation>
    </message>
    <message>
        <source>%1 files: %2 new, %3 already present, %4 unreadable</source>
        <translation>Файлов: %1; новых результатов: %2, уже были в архиве: %3, не прочитано: %4</translation>
    </message>
    <message>
        <source>%1 workbook rows differ from the history's results (changed after saving) and were not added:</source>
        <translation>Строк книги, отличающихся от результатов архива (изменены после сохранения), не загружено: %1</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; (history &quot;%3&quot;)</source>
        <translation>%1 «%2» (в архиве «%3»)</translation>
    </message>
    <message>
        <source>%1 row %2, result %3: %4</source>
        <translation>%1, строка %2, результат %3: %4</translation>
    </message>
    <message>
        <source> row %1</source>
        <translation> строка %1</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Загрузка</translation>
    </message>
    <message>
        <source>History not reached; the result waits: %1</source>
        <translation>Архив недоступен; результат ждёт записи: %1</translation>
    </message>
    <message>
        <source>History not reached; the result is only in the daily files: %1</source>
        <translation>Архив недоступен; результат есть только в суточных файлах: %1</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Проба</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Примечание</translation>
    </message>
    <message>
        <source>Correction</source>
        <translation>Коррекция</translation>
    </message>
    <message>
        <source>Origin</source>
        <translation>Источник</translation>
    </message>
    <message>
        <source>pass</source>
        <translation>соответствует</translation>
    </message>
    <message>
        <source>borderline</source>
        <translation>на границе нормы</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>не соответствует</translation>
    </message>
    <message>
        <source>not judged</source>
        <translation>не оценивался</translation>
    </message>
    <message>
        <source>any verdict</source>
        <translation>любое заключение</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Заключение</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Показатель</translation>
    </message>
    <message>
        <source>n</source>
        <translation>n</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Среднее</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>СКО</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Размах</translation>
    </message>
    <message>
        <source>Repeatability limit</source>
        <translation>Предел повторяемости</translation>
    </message>
    <message>
        <source>Repeatability</source>
        <translation>Повторяемость</translation>
    </message>
    <message>
        <source>Select results of one sample to see its statistics.</source>
        <translation>Выделите результаты одной пробы, чтобы увидеть её статистику.</translation>
    </message>
    <message>
        <source>Protocol...</source>
        <translation>Протокол...</translation>
    </message>
    <message>
        <source>The protocol of analysis (PDF) of the selected results of one sample</source>
        <translation>Протокол испытаний (PDF) по выделенным результатам одной пробы</translation>
    </message>
    <message>
        <source>Chart</source>
        <translation>График</translation>
    </message>
    <message>
        <source>Sample statistics</source>
        <translation>Статистика пробы</translation>
    </message>
    <message>
        <source>Corrections</source>
        <translation>Коррекции</translation>
    </message>
    <message>
        <source>not judged: the product catalogue cannot be read</source>
        <translation>не оценивался: справочник продуктов не читается</translation>
    </message>
    <message numerus="yes">
        <source>Sample %1: %n result(s)</source>
        <translation>
            <numerusform>Проба %1: %n результат</numerusform>
            <numerusform>Проба %1: %n результата</numerusform>
            <numerusform>Проба %1: %n результатов</numerusform>
        </translation>
    </message>
    <message>
        <source>EXCEEDED: the repeats disagree</source>
        <translation>ПРЕВЫШЕН: параллельные измерения расходятся</translation>
    </message>
    <message>
        <source>within</source>
        <translation>в пределах</translation>
    </message>
    <message>
        <source>The product catalogue cannot be read: %1</source>
        <translation>Справочник продуктов не читается: %1</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Протокол</translation>
    </message>
    <message>
        <source>Protocol of analysis</source>
        <translation>Протокол испытаний</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Protocol written to %1</source>
        <translation>Протокол записан в %1</translation>
    </message>
    <message>
        <source>The correction was written but not logged: %1</source>
        <translation>Коррекция записана в прибор, но не внесена в журнал: %1</translation>
    </message>
    <message>
        <source>the history has it</source>
        <translation>в истории сохранено</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>Печать...</translation>
    </message>
    <message>
        <source>Print the protocol of analysis of the selected results, with a preview</source>
        <translation>Напечатать протокол испытаний выбранных результатов, с предварительным просмотром</translation>
    </message>
    <message>
        <source>Print the protocol of analysis</source>
        <translation>Печать протокола испытаний</translation>
    </message>
    <message>
        <source>The printer could not be used.</source>
        <translation>Не удалось воспользоваться принтером.</translation>
    </message>
    <message>
        <source>Protocols</source>
        <translation>Протоколы</translation>
    </message>
    <message>
        <source>The protocol is written, but the history could not keep it: %1</source>
        <translation>Протокол записан, но архив не смог его сохранить: %1</translation>
    </message>
    <message>
        <source>Stopping the import...</source>
        <translation>Остановка импорта...</translation>
    </message>
    <message>
        <source>Stop import</source>
        <translation>Остановить импорт</translation>
    </message>
    <message>
        <source>Importing %1 (%2 of %3 files)...</source>
        <translation>Импорт %1 (файл %2 из %3)...</translation>
    </message>
    <message>
        <source>Import stopped in %1 after %2 of its %3 results; %4 more files not read. Importing the folder again adds the rest.</source>
        <translation>Импорт остановлен в %1 после %2 из %3 результатов файла; ещё %4 файлов не прочитано. Повторный импорт папки добавит остальное.</translation>
    </message>
    <message>
        <source>Import stopped before its last %1 files. Importing the folder again adds the rest.</source>
        <translation>Импорт остановлен перед последними %1 файлами. Повторный импорт папки добавит остальное.</translation>
    </message>
    <message>
        <source>Withdrawn %1</source>
        <translation>Отозван %1</translation>
    </message>
    <message>
        <source> by %1</source>
        <translation>, отозвал(а) %1</translation>
    </message>
    <message>
        <source>Show withdrawn</source>
        <translation>Показать отозванные</translation>
    </message>
    <message>
        <source>Also the results taken back with &quot;Delete Item&quot;, struck through; they never count in statistics or protocols</source>
        <translation>Также результаты, удалённые кнопкой «Удалить запись», — зачёркнутыми; они не входят ни в статистику, ни в протоколы</translation>
    </message>
    <message>
        <source>withdrawn in the history</source>
        <translation>отозван в истории</translation>
    </message>
    <message>
        <source>the history holds no such result (it may still be waiting): nothing withdrawn there</source>
        <translation>в истории нет такого результата (возможно, он ещё ждёт отправки): там ничего не отозвано</translation>
    </message>
    <message>
        <source>not withdrawn in the history: %1</source>
        <translation>в истории не отозван: %1</translation>
    </message>
    <message>
        <source>the withdrawal is taken back in the history</source>
        <translation>отзыв в истории отменён</translation>
    </message>
    <message>
        <source>the withdrawal is not taken back in the history: %1</source>
        <translation>отзыв в истории не отменён: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n field(s) amended in the history</source>
        <translation>
            <numerusform>в истории исправлено %n поле</numerusform>
            <numerusform>в истории исправлено %n поля</numerusform>
            <numerusform>в истории исправлено %n полей</numerusform>
        </translation>
    </message>
    <message>
        <source>not amended in the history: %1</source>
        <translation>в истории не исправлено: %1</translation>
    </message>
    <message>
        <source>Amend...</source>
        <translation>Исправить...</translation>
    </message>
    <message>
        <source>Amend the place, product, sample, operator or note of the selected result, with a reason; the history keeps what it was recorded with</source>
        <translation>Исправить место, продукт, пробу, оператора или примечание выбранного результата с указанием причины; архив хранит записанные значения</translation>
    </message>
    <message>
        <source>Withdraw...</source>
        <translation>Отозвать...</translation>
    </message>
    <message>
        <source>Withdraw the selected result: it stays in the history, struck through, and no longer counts</source>
        <translation>Отозвать выбранный результат: он остаётся в архиве, зачёркнутым, и больше не учитывается</translation>
    </message>
    <message>
        <source>Take back</source>
        <translation>Вернуть</translation>
    </message>
    <message>
        <source>Take the withdrawal of the selected result back</source>
        <translation>Отменить отзыв выбранного результата</translation>
    </message>
    <message>
        <source>Withdraw</source>
        <translation>Отзыв</translation>
    </message>
    <message>
        <source>Withdraw the result of %1 (%2, %3)? The history keeps it, struck through; it no longer counts in statistics or protocols.</source>
        <translation>Отозвать результат от %1 (%2, %3)? Архив сохранит его зачёркнутым; в статистике и протоколах он больше не учитывается.</translation>
    </message>
</context>
<context>
    <name>vantrel::LiveChart</name>
    <message>
        <source>The last results of this mode</source>
        <translation>Последние результаты этого режима</translation>
    </message>
    <message>
        <source>T°C</source>
        <translation>T, °C</translation>
    </message>
</context>
<context>
    <name>vantrel::TransferTexts</name>
    <message>
        <source>%1 rows of %2 values</source>
        <translation>строк: %1, значений: %2</translation>
    </message>
    <message>
        <source>enabled</source>
        <translation>включён</translation>
    </message>
    <message>
        <source>disabled</source>
        <translation>выключен</translation>
    </message>
    <message>
        <source>No. %1, %2, mode %3, T %4, par1 %5, par2 %6</source>
        <translation>№ %1, %2, режим %3, T %4, par1 %5, par2 %6</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(нет)</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(пусто)</translation>
    </message>
    <message>
        <source>table %1: %2 -&gt; %3 rows</source>
        <translation>таблица %1: строк %2 -&gt; %3</translation>
    </message>
    <message>
        <source>No row differs.</source>
        <translation>Все строки совпадают.</translation>
    </message>
    <message>
        <source>1 row differs in 1 table (%1)</source>
        <translation>Отличается 1 строка в 1 таблице (%1)</translation>
    </message>
    <message>
        <source>%1 rows differ in 1 table (%2)</source>
        <translation>Строк с отличиями: %1, в 1 таблице (%2)</translation>
    </message>
    <message>
        <source>%1 rows differ in %2 tables (%3)</source>
        <translation>Строк с отличиями: %1, в таблицах: %2 (%3)</translation>
    </message>
    <message>
        <source>table %1, row %2: %3 -&gt; %4</source>
        <translation>таблица %1, строка %2: %3 -&gt; %4</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::CorrectionLogModel</name>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Прибор</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Режим</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Действие</translation>
    </message>
    <message>
        <source>Before 1</source>
        <translation>Было 1</translation>
    </message>
    <message>
        <source>Before 2</source>
        <translation>Было 2</translation>
    </message>
    <message>
        <source>After 1</source>
        <translation>Стало 1</translation>
    </message>
    <message>
        <source>After 2</source>
        <translation>Стало 2</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Оператор</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::KeptProtocolsView</name>
    <message>
        <source>Number</source>
        <translation>Номер</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Проба</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Made at</source>
        <translation>Составлен</translation>
    </message>
    <message>
        <source>Made by</source>
        <translation>Составил</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Every protocol made is kept here and can be made again as it was.</source>
        <translation>Здесь хранится каждый составленный протокол; его можно составить снова в точности таким же.</translation>
    </message>
    <message>
        <source>Make again...</source>
        <translation>Составить снова...</translation>
    </message>
    <message>
        <source>Write the selected protocol again, the same file as it was made</source>
        <translation>Записать выбранный протокол снова — тот же файл, каким он был составлен</translation>
    </message>
    <message>
        <source>The kept protocols cannot be read: %1</source>
        <translation>Хранимые протоколы не читаются: %1</translation>
    </message>
    <message>
        <source>The record of protocol %1 in the history is damaged: %2</source>
        <translation>Запись протокола %1 в архиве повреждена: %2</translation>
    </message>
    <message>
        <source>Protocol %1 is written to %2, but it is not the same file as it was made: this computer&apos;s fonts or Qt are not those it was made with.</source>
        <translation>Протокол %1 записан в %2, но это не тот же файл, каким он был составлен: шрифты или Qt этого компьютера не те, с которыми он был составлен.</translation>
    </message>
    <message>
        <source>Protocol %1 made again into %2, the same file as it was made on %3</source>
        <translation>Протокол %1 составлен снова в %2 — тот же файл, что и %3</translation>
    </message>
    <message>
        <source>Make the protocol again</source>
        <translation>Составить протокол снова</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Протокол</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::Protocol</name>
    <message>
        <source>Select the results of one sample first.</source>
        <translation>Сначала выделите результаты одной пробы.</translation>
    </message>
    <message>
        <source>A selected result has no sample id.</source>
        <translation>У выделенного результата нет номера пробы.</translation>
    </message>
    <message>
        <source>The selected results belong to more than one sample.</source>
        <translation>Выделенные результаты относятся к разным пробам.</translation>
    </message>
    <message>
        <source>There is no result to put into a protocol.</source>
        <translation>Нет результатов для протокола.</translation>
    </message>
    <message>
        <source>The sample holds results of more than one product: %1. A protocol covers one product.</source>
        <translation>В пробе результаты разных продуктов: %1. Протокол составляется на один продукт.</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::VerdictLabel</name>
    <message>
        <source>PASS</source>
        <translation>СООТВЕТСТВУЕТ</translation>
    </message>
    <message>
        <source>BORDERLINE</source>
        <translation>НА ГРАНИЦЕ НОРМЫ</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>НЕ СООТВЕТСТВУЕТ</translation>
    </message>
    <message>
        <source>NOT JUDGED</source>
        <translation>НЕ ОЦЕНИВАЛСЯ</translation>
    </message>
    <message>
        <source>Verdict: %1</source>
        <translation>Оценка: %1</translation>
    </message>
</context>
<context>
    <name>ModeNames</name>
    <message>
        <source>Octane</source>
        <translation>Октан</translation>
    </message>
    <message>
        <source>Octane1</source>
        <translation>Октан 1</translation>
    </message>
    <message>
        <source>Oct+Oct</source>
        <translation>Октан+октан</translation>
    </message>
    <message>
        <source>Oct+Dope</source>
        <translation>Октан+присадка</translation>
    </message>
    <message>
        <source>Oct1+Dope</source>
        <translation>Октан 1+прис.</translation>
    </message>
    <message>
        <source>Oct+%Addit</source>
        <translation>Октан+% доб.</translation>
    </message>
    <message>
        <source>Oct+BDTime</source>
        <translation>Октан+пробой</translation>
    </message>
    <message>
        <source>Oct A80/Normal</source>
        <translation>Окт. А-80/Норм.</translation>
    </message>
    <message>
        <source>Oct A91/Regular</source>
        <translation>Окт. А-91/Рег.</translation>
    </message>
    <message>
        <source>Oct A95/Premium</source>
        <translation>Окт. А-95/Прем.</translation>
    </message>
    <message>
        <source>Oct Super</source>
        <translation>Октан Супер</translation>
    </message>
    <message>
        <source>Oct+Resist</source>
        <translation>Октан+сопр.</translation>
    </message>
    <message>
        <source>Cetane</source>
        <translation>Цетан</translation>
    </message>
    <message>
        <source>Cet+Cet</source>
        <translation>Цетан+цетан</translation>
    </message>
    <message>
        <source>% kerosene</source>
        <translation>% керосина</translation>
    </message>
    <message>
        <source>Cet+Resist</source>
        <translation>Цетан+сопр.</translation>
    </message>
    <message>
        <source>MotorOil</source>
        <translation>Моторное масло</translation>
    </message>
    <message>
        <source>Mot Mineral</source>
        <translation>Минеральное</translation>
    </message>
    <message>
        <source>Mot Syntetic</source>
        <translation>Синтетическое</translation>
    </message>
    <message>
        <source>Mot I-20</source>
        <translation>И-20</translation>
    </message>
    <message>
        <source>MotorOil2</source>
        <translation>Мот. масло 2</translation>
    </message>
    <message>
        <source>Oil manufacturer</source>
        <translation>Произв. масла</translation>
    </message>
    <message>
        <source>TransOil</source>
        <translation>Трансф. масло</translation>
    </message>
    <message>
        <source>Trans Sensor1</source>
        <translation>Датчик 1</translation>
    </message>
    <message>
        <source>Trans Sensor2</source>
        <translation>Датчик 2</translation>
    </message>
    <message>
        <source>Oil product</source>
        <translation>Нефтепродукт</translation>
    </message>
    <message>
        <source>Oil Sensor1 U</source>
        <translation>Датчик 1 U</translation>
    </message>
    <message>
        <source>Oil Sensor1 B</source>
        <translation>Датчик 1 B</translation>
    </message>
    <message>
        <source>Oil Sensor2</source>
        <translation>Датчик 2</translation>
    </message>
    <message>
        <source>Water Cut</source>
        <translation>Обводнённость</translation>
    </message>
    <message>
        <source>Wat Sensor1 U</source>
        <translation>Датчик 1 U</translation>
    </message>
    <message>
        <source>Wat Sensor1 B</source>
        <translation>Датчик 1 B</translation>
    </message>
    <message>
        <source>Kerosene</source>
        <translation>Керосин</translation>
    </message>
    <message>
        <source>Kerosene Sen1</source>
        <translation>Датчик 1</translation>
    </message>
    <message>
        <source>Kerosene Sen2</source>
        <translation>Датчик 2</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Измерение</translation>
    </message>
</context>
<context>
    <name>vantrel::Notifier</name>
    <message>
        <source>Reason (optional):</source>
        <translation>Причина (необязательно):</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::AmendDialog</name>
    <message>
        <source>Place</source>
        <translation>Место</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Продукт</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Проба</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Примечание</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; → &quot;%3&quot;, %4</source>
        <translation>%1: «%2» → «%3», %4</translation>
    </message>
    <message>
        <source>Amend the result</source>
        <translation>Исправление результата</translation>
    </message>
    <message>
        <source>The result of %1 (%2). The history keeps what it was recorded with and every amendment beside it; the measured values cannot be amended.</source>
        <translation>Результат от %1 (%2). Архив хранит записанные значения и рядом каждое исправление; измеренные значения исправить нельзя.</translation>
    </message>
    <message>
        <source>Measured</source>
        <translation>Измерено</translation>
    </message>
    <message>
        <source>required</source>
        <translation>обязательно</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Причина</translation>
    </message>
    <message>
        <source>Amend</source>
        <translation>Исправить</translation>
    </message>
</context>
</TS>
