export default {
  title: 'Reiniciar a antena?',
  message: 'A sua antena Starlink vai reiniciar e ficará offline durante cerca de 2-3 minutos.',
  warningTitle: 'As ligações ativas serão perdidas',
  warningBody: 'Todos os dispositivos da sua rede perderão temporariamente o acesso à Internet.',
  cancel: 'Cancelar',
  confirm: 'Reiniciar agora',
  countdown: 'A reiniciar em {{seconds}}…',
  rebooting: 'A reiniciar…',
  sent: 'Comando de reinício enviado',
  restarting: 'A antena está a reiniciar…',
  failed: 'Falha ao reiniciar',
  close: 'Fechar',
};
