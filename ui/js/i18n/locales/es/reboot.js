export default {
  title: '¿Reiniciar la antena?',
  message: 'Tu antena Starlink se reiniciará y estará sin conexión unos 2-3 minutos.',
  warningTitle: 'Se perderán las conexiones activas',
  warningBody: 'Todos los dispositivos de tu red perderán temporalmente el acceso a Internet.',
  cancel: 'Cancelar',
  confirm: 'Reiniciar ahora',
  countdown: 'Reiniciando en {{seconds}}…',
  rebooting: 'Reiniciando…',
  sent: 'Orden de reinicio enviada',
  restarting: 'La antena se está reiniciando…',
  failed: 'Error al reiniciar',
  close: 'Cerrar',
};
