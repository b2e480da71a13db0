// The Brazilian Portuguese table. One file per namespace under ./pt-BR/.
import common from './pt-BR/common.js';
import nav from './pt-BR/nav.js';
import sidebar from './pt-BR/sidebar.js';
import log from './pt-BR/log.js';
import location from './pt-BR/location.js';
import geolocation from './pt-BR/geolocation.js';
import alerts from './pt-BR/alerts.js';
import notifications from './pt-BR/notifications.js';
import a11y from './pt-BR/a11y.js';
import dataTable from './pt-BR/dataTable.js';
import languagePicker from './pt-BR/languagePicker.js';
import translationMode from './pt-BR/translationMode.js';
import glance from './pt-BR/glance.js';
import session from './pt-BR/session.js';
import live from './pt-BR/live.js';
import obstruction from './pt-BR/obstruction.js';
import utils from './pt-BR/utils.js';
import analytics from './pt-BR/analytics.js';
import hardwareInsights from './pt-BR/hardwareInsights.js';
import strip from './pt-BR/strip.js';
import update from './pt-BR/update.js';
import reboot from './pt-BR/reboot.js';
import chart from './pt-BR/chart.js';
import history from './pt-BR/history.js';
import connection from './pt-BR/connection.js';
import splash from './pt-BR/splash.js';
import blur from './pt-BR/blur.js';
import screenshot from './pt-BR/screenshot.js';
import reports from './pt-BR/reports.js';
import ping from './pt-BR/ping.js';
import tools from './pt-BR/tools.js';
import debug from './pt-BR/debug.js';
import modals from './pt-BR/modals.js';
import diagnostics from './pt-BR/diagnostics.js';
import settings from './pt-BR/settings.js';
import markerSettings from './pt-BR/markerSettings.js';
import router from './pt-BR/router.js';
import devices from './pt-BR/devices.js';
import starlink from './pt-BR/starlink.js';
import weather from './pt-BR/weather.js';
import weatherModal from './pt-BR/weatherModal.js';

export default {
  common,
  nav,
  sidebar,
  log,
  location,
  geolocation,
  alerts,
  notifications,
  a11y,
  dataTable,
  languagePicker,
  translationMode,
  glance,
  session,
  live,
  obstruction,
  utils,
  analytics,
  hardwareInsights,
  strip,
  update,
  reboot,
  chart,
  history,
  connection,
  splash,
  blur,
  screenshot,
  reports,
  ping,
  tools,
  debug,
  modals,
  diagnostics,
  settings,
  markerSettings,
  router,
  devices,
  starlink,
  weather,
  weatherModal,
};
