// The page reads its translation tables as files the build writes; under node the checks read
// the table modules those files are written from.
import { setTableReader } from '../../js/core/i18n.js';
import { RESOURCES } from '../../js/i18n/resources.js';

setTableReader(async (code) => RESOURCES[code] ?? null);
